#include "common/json_member_text.hpp"

#include "common/json_text.hpp"

namespace qv {

namespace {

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (at_ < text_.size() && is_json_blank(text_[at_])) ++at_;
  }
  bool take(char c) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool peek(char c) {
    skip_blanks();
    return at_ < text_.size() && text_[at_] == c;
  }
  std::size_t position() const { return at_; }
  bool ended() const { return at_ >= text_.size(); }

  // A string token, quotes included; false when none is here.
  bool skip_string() {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      if (text_[at_] == '\\') {
        ++at_;
      } else if (text_[at_] == '"') {
        ++at_;
        return true;
      }
    }
    return false;
  }

  // One value of any kind; the text is known to be valid, so brackets only need counting.
  bool skip_value() {
    skip_blanks();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') return skip_string();
    if (text_[at_] == '[' || text_[at_] == '{') {
      std::size_t depth = 0;
      while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == '"') {
          if (!skip_string()) return false;
          continue;
        }
        ++at_;
        if (c == '[' || c == '{') {
          ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
          return true;
        }
      }
      return false;
    }
    // A number or a literal: up to a blank, a comma or a closing bracket.
    const std::size_t start = at_;
    while (at_ < text_.size() && !is_json_blank(text_[at_]) && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']') {
      ++at_;
    }
    return at_ > start;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A key token's text as the reader decodes it (escapes make "\u0069d" the key "id").
std::optional<std::string> decoded_key(std::string_view token) {
  if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
  const Result<Json> key = parse_json_value(token);
  if (!key || !key.value().is_string()) return std::nullopt;
  return key.value().get<std::string>();
}

}  // namespace

std::size_t squeeze_blanks_between_tokens(char* out, const char* in, std::size_t size) {
  std::size_t kept = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = in[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (is_json_blank(c)) {
      continue;
    } else if (c == '"') {
      in_string = true;
    }
    out[kept++] = c;
  }
  return kept;
}

std::string without_blanks_between_tokens(std::string_view json_text) {
  std::string out(json_text.size(), '\0');
  out.resize(squeeze_blanks_between_tokens(out.data(), json_text.data(), json_text.size()));
  return out;
}

std::optional<std::string> member_value_text(std::string_view object_text, std::string_view key) {
  if (object_text.starts_with("\xEF\xBB\xBF")) object_text.remove_prefix(3);
  Scanner scan(object_text);
  if (!scan.take('{')) return std::nullopt;
  std::optional<std::string> found;
  if (scan.take('}')) return found;
  do {
    scan.skip_blanks();
    const std::size_t key_start = scan.position();
    if (!scan.skip_string()) return std::nullopt;
    const std::optional<std::string> name = decoded_key(object_text.substr(key_start, scan.position() - key_start));
    if (!scan.take(':')) return std::nullopt;
    scan.skip_blanks();
    const std::size_t value_start = scan.position();
    if (!scan.skip_value()) return std::nullopt;
    if (name == key) {
      found = without_blanks_between_tokens(object_text.substr(value_start, scan.position() - value_start));
    }
  } while (scan.take(','));
  if (!scan.take('}')) return std::nullopt;
  return found;
}

}  // namespace qv
