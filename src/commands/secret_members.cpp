#include "commands/secret_members.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/memory_pages.hpp"

namespace qv {

namespace {

constexpr std::string_view kRedacted = R"("<redacted>")";
constexpr std::size_t kCopySlice = std::size_t{1} << 18;

using KeySet = std::set<std::string, std::less<>>;

// The keys the secret flags of the tree write; a secret global option writes none.
void collect_secret_keys(const CommandSpec& command, KeySet& keys) {
  for (const FlagSpec& flag : command.flags) {
    if (!flag.secret) continue;
    if (std::string key = flag_json_key(flag); !key.empty()) keys.insert(std::move(key));
  }
  for (const CommandSpec& sub : command.subcommands) collect_secret_keys(sub, keys);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Finds where the values of secret members stand by reading the body's text, so that it can be
// handed on in runs: the text as written, and "<redacted>" in those places. No value is built,
// so a body of any size costs what is shown of it and no more. All places are found before
// anything is handed on: a text whose brackets, quotes and members do not hold together is
// shown whole, as it is.
class Redactor {
 public:
  Redactor(std::string_view body, const KeySet& keys) : body_(body), keys_(keys) {}

  // The places of the values to hide, in order; nullopt when the text is not one JSON value.
  std::optional<std::vector<std::pair<std::size_t, std::size_t>>> secret_values() {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::vector<char> open;  // '{' or '[' of each container the position is in
    bool key_next = false;   // in an object, where a member's name stands
    bool seen_value = false;
    while (skip_blanks()) {
      const char c = body_[pos_];
      if (c == '{' || c == '[') {
        if (seen_value && open.empty()) return std::nullopt;
        open.push_back(c);
        key_next = c == '{';
        ++pos_;
      } else if (c == '}' || c == ']') {
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return std::nullopt;
        open.pop_back();
        key_next = false;
        seen_value = true;
        ++pos_;
      } else if (c == ',') {
        if (open.empty()) return std::nullopt;
        key_next = open.back() == '{';
        ++pos_;
      } else if (c == ':') {
        if (open.empty() || open.back() != '{') return std::nullopt;
        ++pos_;
      } else if (c == '"') {
        const std::size_t start = pos_;
        if (!skip_string()) return std::nullopt;
        if (!key_next) {
          if (open.empty()) seen_value = true;
          continue;
        }
        key_next = false;
        if (!is_secret(body_.substr(start, pos_ - start))) continue;
        if (!skip_blanks() || body_[pos_] != ':') return std::nullopt;
        ++pos_;
        if (!skip_blanks()) return std::nullopt;
        const std::size_t value_start = pos_;
        if (!skip_value()) return std::nullopt;
        found.emplace_back(value_start, pos_);
      } else {
        if (seen_value && open.empty()) return std::nullopt;
        if (!skip_scalar()) return std::nullopt;
        if (open.empty()) seen_value = true;
      }
    }
    if (!open.empty()) return std::nullopt;
    return found;
  }

 private:
  // False at the end of the text.
  bool skip_blanks() {
    while (pos_ < body_.size() && is_blank(body_[pos_])) ++pos_;
    return pos_ < body_.size();
  }

  // From an opening quote to just past its closing one.
  bool skip_string() {
    for (++pos_; pos_ < body_.size(); ++pos_) {
      if (body_[pos_] == '\\') {
        ++pos_;
      } else if (body_[pos_] == '"') {
        ++pos_;
        return true;
      }
    }
    return false;
  }

  // A number or a literal: up to the next delimiter.
  bool skip_scalar() {
    const std::size_t start = pos_;
    while (pos_ < body_.size() && !is_blank(body_[pos_]) && body_[pos_] != ',' && body_[pos_] != ':' &&
           body_[pos_] != '}' && body_[pos_] != ']' && body_[pos_] != '"' && body_[pos_] != '{' &&
           body_[pos_] != '[') {
      ++pos_;
    }
    return pos_ > start;
  }

  // A whole value of any kind, containers with everything in them.
  bool skip_value() {
    if (body_[pos_] == '"') return skip_string();
    if (body_[pos_] != '{' && body_[pos_] != '[') return skip_scalar();
    std::vector<char> open;
    while (skip_blanks()) {
      const char c = body_[pos_];
      if (c == '"') {
        if (!skip_string()) return false;
        continue;
      }
      if (c == '{' || c == '[') open.push_back(c);
      if (c == '}' || c == ']') {
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
        open.pop_back();
        if (open.empty()) {
          ++pos_;
          return true;
        }
      }
      ++pos_;
    }
    return false;
  }

  // A member's name, quotes included, against the secret keys (an escaped name decoded first).
  bool is_secret(std::string_view quoted) const {
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return keys_.contains(inner);
    const Json name = Json::parse(quoted.begin(), quoted.end(), nullptr, false);
    return name.is_string() && keys_.contains(name.get_ref<const std::string&>());
  }

  std::string_view body_;
  const KeySet& keys_;
  std::size_t pos_ = 0;
};

// The body in runs to `take`, each secret member's value replaced.
template <typename Take>
void redact(std::string_view body, const CommandSpec& root, Take&& take) {
  KeySet keys;
  collect_secret_keys(root, keys);
  const auto secrets = keys.empty() ? std::nullopt : Redactor(body, keys).secret_values();
  if (!secrets || secrets->empty()) {
    take(body);
    return;
  }
  std::size_t from = 0;
  for (const auto& [start, end] : *secrets) {
    take(body.substr(from, start - from));
    take(kRedacted);
    from = end;
  }
  take(body.substr(from));
}

}  // namespace

std::string redact_secret_members(std::string_view body, const CommandSpec& root) {
  std::string out;
  out.reserve(body.size());
  redact(body, root, [&out](std::string_view run) { out += run; });
  return out;
}

void append_redacted_body(ByteBuffer& out, std::string&& body, const CommandSpec& root) {
  char* released = body.data();
  const std::string_view whole = body;
  redact(whole, root, [&](std::string_view run) {
    // std::less: the mark's text lies outside the body, and only it gives a total order.
    const std::less<const char*> before;
    const bool from_body = !before(run.data(), whole.data()) && !before(whole.data() + whole.size(), run.data());
    for (std::size_t done = 0; done < run.size();) {
      const std::size_t slice = std::min(kCopySlice, run.size() - done);
      // Values shorter than the mark make the text grow: in steps, not a byte at a time.
      if (out.room_size() < slice) out.reserve(out.size() + slice + out.size() / 16);
      out.append(run.substr(done, slice));
      done += slice;
      if (from_body) released = release_pages(released, body.data() + (run.data() - whole.data()) + done);
    }
  });
}

}  // namespace qv
