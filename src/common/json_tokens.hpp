#pragma once
// Steps over the tokens of a JSON text without building a value: for finding where things stand
// in a large text that is handed on as it was written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

constexpr bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  std::size_t position() const { return at_; }
  bool ended() const { return at_ >= text_.size(); }
  // The character at the position; only when not ended().
  char current() const { return text_[at_]; }
  void advance() { ++at_; }

  // Past blanks; false at the end of the text.
  bool skip_blanks() {
    while (at_ < text_.size() && is_json_blank(text_[at_])) ++at_;
    return at_ < text_.size();
  }
  // Past blanks and then `c`; false, not moved past the blanks, when `c` is not there.
  bool take(char c) {
    if (!skip_blanks() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // A string token from its opening quote to just past its closing one; false when no string
  // starts here or it does not end.
  bool skip_string();
  // A number or a literal: up to the next delimiter; false when there is none here.
  bool skip_scalar();
  // After blanks, one whole value of any kind, a container with everything in it; false when
  // the text ends first or its brackets do not match.
  bool skip_value();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A member name's token, quotes included, as the reader decodes it (escapes make "\u0069d" the
// name "id"); nothing when it is not a valid string.
std::optional<std::string> decoded_member_name(std::string_view token);

}  // namespace qv
