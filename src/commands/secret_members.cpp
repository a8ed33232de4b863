#include "commands/secret_members.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/json_tokens.hpp"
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

// Finds where the values of secret members stand by reading the body's text, so that it can be
// handed on in runs: the text as written, and "<redacted>" in those places. No value is built,
// so a body of any size costs what is shown of it and no more. All places are found before
// anything is handed on: a text whose brackets, quotes and members do not hold together is
// shown whole, as it is.
class Redactor {
 public:
  Redactor(std::string_view body, const KeySet& keys) : cur_(body), keys_(keys) {}

  // The places of the values to hide, in order; nullopt when the text is not one JSON value.
  std::optional<std::vector<std::pair<std::size_t, std::size_t>>> secret_values() {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::vector<char> open;  // '{' or '[' of each container the position is in
    bool key_next = false;   // in an object, where a member's name stands
    bool seen_value = false;
    while (cur_.skip_blanks()) {
      const char c = cur_.current();
      if (c == '{' || c == '[') {
        if (seen_value && open.empty()) return std::nullopt;
        open.push_back(c);
        key_next = c == '{';
        cur_.advance();
      } else if (c == '}' || c == ']') {
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return std::nullopt;
        open.pop_back();
        key_next = false;
        seen_value = true;
        cur_.advance();
      } else if (c == ',') {
        if (open.empty()) return std::nullopt;
        key_next = open.back() == '{';
        cur_.advance();
      } else if (c == ':') {
        if (open.empty() || open.back() != '{') return std::nullopt;
        cur_.advance();
      } else if (c == '"') {
        const std::size_t start = cur_.position();
        if (!cur_.skip_string()) return std::nullopt;
        if (!key_next) {
          if (open.empty()) seen_value = true;
          continue;
        }
        key_next = false;
        if (!is_secret(cur_.text().substr(start, cur_.position() - start))) continue;
        if (!cur_.take(':') || !cur_.skip_blanks()) return std::nullopt;
        const std::size_t value_start = cur_.position();
        if (!cur_.skip_value()) return std::nullopt;
        found.emplace_back(value_start, cur_.position());
      } else {
        if (seen_value && open.empty()) return std::nullopt;
        if (!cur_.skip_scalar()) return std::nullopt;
        if (open.empty()) seen_value = true;
      }
    }
    if (!open.empty()) return std::nullopt;
    return found;
  }

 private:
  // A member's name, quotes included, against the secret keys (an escaped name decoded first).
  bool is_secret(std::string_view quoted) const {
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return keys_.contains(inner);
    const std::optional<std::string> name = decoded_member_name(quoted);
    return name && keys_.contains(*name);
  }

  JsonCursor cur_;
  const KeySet& keys_;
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
