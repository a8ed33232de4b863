#include "common/escape.hpp"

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
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      append_escaped(out, b);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace qv
