#include "common/json_compact.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/json_string_scan.hpp"
#include "common/json_tokens.hpp"

namespace qv {

namespace {

class Checker {
 public:
  explicit Checker(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // `whole`: the text is the value with blanks around it; else the value starts the text, and
  // the check stops just past it.
  bool run(bool whole = true) {
    // The closing bracket each open container waits for; a string holds the few of a shallow
    // value without allocating, which the many small values qv-mcp checks one by one gain from.
    std::string open;
    bool want_value = true;
    for (;;) {
      skip_blanks();
      if (want_value) {
        if (p_ == end_) return false;
        const char c = *p_;
        if (c == '{' || c == '[') {
          ++p_;
          skip_blanks();
          const char close = c == '{' ? '}' : ']';
          if (p_ != end_ && *p_ == close) {
            ++p_;
            want_value = false;
            if (open.empty() && !whole) return true;
            continue;
          }
          open.push_back(close);
          if (close == '}' && !key()) return false;
          continue;
        }
        if (!scalar()) return false;
        want_value = false;
        if (open.empty() && !whole) return true;
        continue;
      }
      if (open.empty()) return p_ == end_;
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        if (open.back() == '}') {
          skip_blanks();
          if (!key()) return false;
        }
        want_value = true;
        continue;
      }
      if (*p_ != open.back()) return false;
      ++p_;
      open.pop_back();
      if (open.empty() && !whole) return true;
    }
  }

 private:
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void skip_blanks() {
    if (p_ != end_ && is_json_blank(*p_)) skip_some_blanks();
  }
  void skip_some_blanks() {
    if (first_blank_ == nullptr) first_blank_ = p_;
    do {
      ++p_;
    } while (p_ != end_ && is_json_blank(*p_));
  }

  // A member's name and its colon.
  bool key() {
    if (p_ == end_ || *p_ != '"' || !string()) return false;
    skip_blanks();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool scalar() {
    const char c = *p_;
    if (c == '"') return string();
    if (c == '-' || digit(c)) return number();
    std::string_view word;
    if (c == 't') word = "true";
    if (c == 'f') word = "false";
    if (c == 'n') word = "null";
    if (word.empty() || static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool number() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    bool exponent = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    // Only an exponent or some three hundred digits can pass what a double holds.
    if (exponent || p_ - start > 300) {
      const std::string copy(start, p_);
      if (!std::isfinite(std::strtod(copy.c_str(), nullptr))) return false;
    }
    return true;
  }

  // Four hex digits after "\u"; -1 when they are not.
  int code_unit() {
    if (end_ - p_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex(p_[i]);
      if (h < 0) return -1;
      value = value * 16 + h;
    }
    p_ += 4;
    return value;
  }

  bool escape() {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': return true;
      case 'u': {
        const int unit = code_unit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        // A high surrogate needs its low one at once.
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
        p_ += 2;
        const int low = code_unit();
        return low >= 0xDC00 && low <= 0xDFFF;
      }
      default: return false;
    }
  }

  // One UTF-8 character from its lead byte on (RFC 3629: no overlong form, no surrogate,
  // nothing above U+10FFFF).
  bool character() {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p_[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end_ - p_) < length) return false;
    if (byte(1) < low || byte(1) > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
    }
    p_ += length;
    return true;
  }

  bool string() {
    ++p_;  // the opening quote
    while (p_ != end_) {
      p_ += plain_json_string_bytes(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++p_;
        if (!escape()) return false;
      } else if (c >= 0x80) {
        if (!character()) return false;
      } else {
        ++p_;
      }
    }
    return false;
  }

  const char* p_;
  const char* end_;
  const char* first_blank_ = nullptr;

 public:
  std::size_t read(std::string_view text) const { return static_cast<std::size_t>(p_ - text.data()); }
  std::size_t first_blank(std::string_view text) const {
    return first_blank_ == nullptr ? text.size() : static_cast<std::size_t>(first_blank_ - text.data());
  }
};

}  // namespace

bool is_one_json_value(std::string_view text) { return Checker(text).run(); }

std::optional<std::size_t> json_value_length(std::string_view text) {
  Checker checker(text);
  if (text.empty() || is_json_blank(text.front()) || !checker.run(false)) return std::nullopt;
  return checker.read(text);
}

bool is_one_json_value(std::string_view text, std::size_t& first_blank) {
  Checker checker(text);
  const bool one = checker.run();
  first_blank = checker.first_blank(text);
  return one;
}

}  // namespace qv
