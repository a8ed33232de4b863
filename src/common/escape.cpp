#include "common/escape.hpp"

#include "common/utf8.hpp"

namespace qv {

namespace {

void append_escaped(std::string& out, unsigned char b) {
  out += "\\x";
  append_hex_byte(out, b);
}

}  // namespace

void append_hex_byte(std::string& out, unsigned char byte, HexLetters letters) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* digits = letters == HexLetters::upper ? kUpper : kLower;
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

std::string percent_encode(std::string_view text, bool (*keep)(unsigned char)) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (keep(b)) {
      out += c;
    } else {
      out += '%';
      append_hex_byte(out, b, HexLetters::upper);
    }
  }
  return out;
}

std::string escape_bytes(std::string_view bytes, std::size_t max_bytes) {
  std::string out;
  for (const char c : bytes.substr(0, max_bytes)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || c == '"' || c == '\\') {
      append_escaped(out, b);
    } else {
      out += c;
    }
  }
  if (bytes.size() > max_bytes) out += "...";
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::string_view character = first_character(text);
    text.remove_prefix(character.size());
    const auto lead = static_cast<unsigned char>(character[0]);
    // A C1 control (U+0080-U+009F, C2 80 to C2 9F) is as much a terminal command as a C0 one:
    // U+009B opens a control sequence. A byte that starts no character could be one to a
    // terminal that does not read UTF-8.
    const bool c1 = character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
    const bool stray = character.size() == 1 && lead >= 0x80;
    if (lead < 0x20 || lead == 0x7F || c1 || stray) {
      for (const char c : character) append_escaped(out, static_cast<unsigned char>(c));
    } else {
      out += character;
    }
  }
  return out;
}

}  // namespace qv
