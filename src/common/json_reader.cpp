#include "common/json_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/ascii.hpp"
#include "common/utf8.hpp"

namespace qv {

PiecesSource::PiecesSource(const std::vector<std::string>& pieces) : pieces_(pieces) {
  std::uint64_t start = 0;
  for (const std::string& piece : pieces_) {
    starts_.push_back(start);
    start += piece.size();
  }
}

std::string_view PiecesSource::at(std::uint64_t offset) {
  // The last piece starting at or before `offset` (an empty piece is passed over).
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  if (after == starts_.begin()) return {};
  const std::size_t index = static_cast<std::size_t>(after - starts_.begin()) - 1;
  const std::uint64_t within = offset - starts_[index];
  if (within >= pieces_[index].size()) return {};
  return std::string_view(pieces_[index]).substr(static_cast<std::size_t>(within));
}

namespace {

constexpr int kEnd = -1;

// The reader's place in the text: one window of the source at a time.
class Cursor {
 public:
  explicit Cursor(JsonSource& source) : source_(source) { seek(0); }

  int peek() {
    if (pos_ == window_.size() && !seek(offset())) return kEnd;
    return static_cast<unsigned char>(window_[pos_]);
  }
  void advance() { ++pos_; }  // after a peek that was not kEnd
  std::uint64_t offset() const { return base_ + pos_; }
  // What the window holds from here on; empty only at the end of the text.
  std::string_view rest() {
    peek();
    return window_.substr(pos_);
  }
  void skip(std::size_t n) { pos_ += n; }  // n <= rest().size()
  bool seek(std::uint64_t offset) {
    window_ = source_.at(offset);
    base_ = offset;
    pos_ = 0;
    return !window_.empty();
  }

 private:
  JsonSource& source_;
  std::string_view window_;
  std::uint64_t base_ = 0;
  std::size_t pos_ = 0;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// How many bytes at the start of a string's raw text stand for themselves: up to a quote, a
// backslash or a control character.
std::size_t plain_run(std::string_view raw) {
  const auto ends_run = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; };
  return static_cast<std::size_t>(std::find_if(raw.begin(), raw.end(), ends_run) - raw.begin());
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(JsonSource& source) : in_(source) {}

  std::optional<Json> run() {
    if (!skip_byte_order_mark()) return std::nullopt;
    Json root;
    std::vector<Json*> open;  // containers being filled, innermost last
    Json* slot = &root;       // where the next value goes
    for (;;) {
      skip_space();
      const int c = in_.peek();
      if (c == '[' || c == '{') {
        in_.advance();
        *slot = c == '[' ? Json::array() : Json::object();
        skip_space();
        if (in_.peek() == (c == '[' ? ']' : '}')) {
          in_.advance();
        } else {
          open.push_back(slot);
          if ((slot = next_slot(*slot)) == nullptr) return std::nullopt;
          continue;
        }
      } else if (!scalar(*slot)) {
        return std::nullopt;
      }
      // A value is complete: close what it completes, up to a container that goes on.
      for (;;) {
        skip_space();
        if (open.empty()) {
          if (in_.peek() != kEnd) return std::nullopt;
          return root;
        }
        Json& container = *open.back();
        const int d = in_.peek();
        if (d == ',') {
          in_.advance();
          if ((slot = next_slot(container)) == nullptr) return std::nullopt;
          break;
        }
        if (d != (container.is_array() ? ']' : '}')) return std::nullopt;
        in_.advance();
        open.pop_back();
      }
    }
  }

 private:
  bool skip_byte_order_mark() {
    if (in_.peek() != 0xEF) return true;
    for (const int expected : {0xEF, 0xBB, 0xBF}) {
      if (in_.peek() != expected) return false;
      in_.advance();
    }
    return true;
  }

  void skip_space() {
    for (;;) {
      const std::string_view rest = in_.rest();
      std::size_t i = 0;
      while (i < rest.size() && is_space(rest[i])) ++i;
      in_.skip(i);
      if (i < rest.size() || rest.empty()) return;
    }
  }

  // The place of a container's next value: a new element of an array, or the member named by
  // the key that comes next in an object (the same member again for a repeated key, whose new
  // value replaces the old). Only a container's own last value is ever being filled, so earlier
  // places may move without harm.
  Json* next_slot(Json& container) {
    if (container.is_array()) {
      Json::array_t& items = container.get_ref<Json::array_t&>();
      items.emplace_back();
      return &items.back();
    }
    skip_space();
    std::string key;
    if (in_.peek() != '"' || !string(key)) return nullptr;
    skip_space();
    if (in_.peek() != ':') return nullptr;
    in_.advance();
    return &container[std::move(key)];
  }

  bool scalar(Json& out) {
    switch (in_.peek()) {
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", out, Json(true));
      case 'f': return literal("false", out, Json(false));
      case 'n': return literal("null", out, Json(nullptr));
      default: return number(out);
    }
  }

  bool literal(std::string_view word, Json& out, Json value) {
    for (const char c : word) {
      if (in_.peek() != static_cast<unsigned char>(c)) return false;
      in_.advance();
    }
    out = std::move(value);
    return true;
  }

  // From the opening quote. A string that ends within the window and has no escape is taken as
  // it stands; any other is measured to its closing quote first, so that it is decoded into
  // exactly the room it needs rather than grown by doubling.
  bool string(std::string& out) {
    in_.advance();
    const std::string_view rest = in_.rest();
    const std::size_t plain = plain_run(rest);
    if (plain < rest.size() && rest[plain] == '"') {
      out.assign(rest.data(), plain);
      in_.skip(plain + 1);
      return is_valid_utf8(out);
    }
    const std::uint64_t start = in_.offset();
    const std::optional<std::uint64_t> raw = measure_string();
    if (!raw) return false;
    out.reserve(static_cast<std::size_t>(*raw));  // the decoded text is never longer
    in_.seek(start);
    return decode_string(out) && is_valid_utf8(out);
  }

  // Bytes up to the closing quote, reading ahead; nothing when the string does not end well.
  std::optional<std::uint64_t> measure_string() {
    const std::uint64_t start = in_.offset();
    for (;;) {
      const std::string_view rest = in_.rest();
      if (rest.empty()) return std::nullopt;
      const std::size_t i = plain_run(rest);
      in_.skip(i);
      if (i == rest.size()) continue;
      const int c = in_.peek();
      if (c == '"') return in_.offset() - start;
      if (c != '\\') return std::nullopt;  // a control character
      in_.advance();
      if (in_.peek() == kEnd) return std::nullopt;
      in_.advance();  // the escaped character is checked when decoding
    }
  }

  bool decode_string(std::string& out) {
    for (;;) {
      const std::string_view rest = in_.rest();
      if (rest.empty()) return false;
      const std::size_t i = plain_run(rest);
      out.append(rest.data(), i);
      in_.skip(i);
      if (i == rest.size()) continue;
      const int c = in_.peek();
      in_.advance();
      if (c == '"') return true;
      if (c != '\\' || !escape(out)) return false;
    }
  }

  // After the backslash.
  bool escape(std::string& out) {
    const int c = in_.peek();
    if (c == kEnd) return false;
    in_.advance();
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t cp = 0;
    if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate must be followed by an escaped low one.
      std::uint32_t low = 0;
      for (const int expected : {'\\', 'u'}) {
        if (in_.peek() != expected) return false;
        in_.advance();
      }
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  bool hex4(std::uint32_t& cp) {
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(in_.peek());
      if (digit < 0) return false;
      in_.advance();
      cp = cp * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool digits(std::string& token) {
    const std::size_t before = token.size();
    for (int c = in_.peek(); c >= '0' && c <= '9'; c = in_.peek()) {
      token += static_cast<char>(c);
      in_.advance();
    }
    return token.size() > before;
  }

  // The grammar's number, converted as the library converts it: an integer that fits 64 bits
  // exactly (unsigned unless negative), any other as a double, which must be finite.
  bool number(Json& out) {
    std::string token;
    bool integer = true;
    if (in_.peek() == '-') {
      token += '-';
      in_.advance();
    }
    if (in_.peek() == '0') {
      token += '0';
      in_.advance();
    } else if (!digits(token)) {
      return false;
    }
    if (in_.peek() == '.') {
      token += decimal_point();
      in_.advance();
      if (!digits(token)) return false;
      integer = false;
    }
    if (const int e = in_.peek(); e == 'e' || e == 'E') {
      token += static_cast<char>(e);
      in_.advance();
      if (const int sign = in_.peek(); sign == '+' || sign == '-') {
        token += static_cast<char>(sign);
        in_.advance();
      }
      if (!digits(token)) return false;
      integer = false;
    }
    char* end = nullptr;
    if (integer) {
      errno = 0;
      if (token[0] == '-') {
        const long long value = std::strtoll(token.c_str(), &end, 10);
        if (errno == 0) {
          out = Json(static_cast<Json::number_integer_t>(value));
          return true;
        }
      } else {
        const unsigned long long value = std::strtoull(token.c_str(), &end, 10);
        if (errno == 0) {
          out = Json(static_cast<Json::number_unsigned_t>(value));
          return true;
        }
      }
    }
    const double value = std::strtod(token.c_str(), &end);
    if (!std::isfinite(value)) return false;
    out = Json(value);
    return true;
  }

  // strtod reads the locale's decimal point, as the library's reader arranges for.
  static char decimal_point() {
    const std::lconv* conventions = std::localeconv();
    return conventions->decimal_point != nullptr && *conventions->decimal_point != '\0' ? *conventions->decimal_point
                                                                                        : '.';
  }

  Cursor in_;
};

}  // namespace

std::optional<Json> read_json(JsonSource& source) { return Reader(source).run(); }

}  // namespace qv
