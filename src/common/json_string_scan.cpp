#include "common/json_string_scan.hpp"

#include <array>
#include <cstring>

#include "common/byte_blocks.hpp"

namespace qv {

namespace {

constexpr bool needs_json_escape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// One byte that needs an escape, escaped.
constexpr char* put_json_escape(char* at, unsigned char byte) {
  constexpr const char* kHex = "0123456789abcdef";
  *at++ = '\\';
  switch (byte) {
    case '"': *at++ = '"'; break;
    case '\\': *at++ = '\\'; break;
    case '\b': *at++ = 'b'; break;
    case '\f': *at++ = 'f'; break;
    case '\n': *at++ = 'n'; break;
    case '\r': *at++ = 'r'; break;
    case '\t': *at++ = 't'; break;
    default:
      *at++ = 'u';
      *at++ = '0';
      *at++ = '0';
      *at++ = kHex[byte >> 4];
      *at++ = kHex[byte & 0xF];
  }
  return at;
}

#if QV_BYTE_BLOCKS
// Every byte's escape (what the bytes that need none would get is never used), for writing one
// without a branch on which it is: up to six bytes, stored eight at a time (the block loop
// always has room past them), and how many of them count.
struct Escapes {
  std::array<std::array<char, 8>, 256> bytes{};
  std::array<unsigned char, 256> length{};
};

constexpr Escapes escape_table() {
  Escapes table;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    char* const start = table.bytes[byte].data();
    table.length[byte] = static_cast<unsigned char>(put_json_escape(start, static_cast<unsigned char>(byte)) - start);
  }
  return table;
}

constexpr Escapes kEscapes = escape_table();
#endif

}  // namespace

std::size_t plain_json_string_bytes_bytewise(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || needs_json_escape(byte)) break;
    ++i;
  }
  return i;
}

std::size_t escape_json_string_bytes_bytewise(char* out, std::string_view text) {
  char* at = out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_json_escape(byte)) {
      at = put_json_escape(at, byte);
    } else {
      *at++ = c;
    }
  }
  return static_cast<std::size_t>(at - out);
}

std::size_t escape_json_string_bytes(char* out, std::string_view text) {
#if QV_BYTE_BLOCKS
  using namespace blocks;
  // Each block is stored whole; each byte in it that needs an escape gets its escape, and the
  // rest of the block is stored again after it, read anew from the input. The places come from
  // one mask, so no step waits for the one before it. The room of six bytes a byte always holds
  // what is stored past the end of the escaped text, and the input at least two blocks on.
  const char* in = text.data();
  const char* const end = in + text.size();
  char* at = out;
  while (end - in >= static_cast<std::ptrdiff_t>(2 * kBlockBytes)) {
    const Block x = load(in);
    store(at, x);
    Mask stops = bits(either(below_unsigned(x, 0x20), either(equal(x, '"'), equal(x, '\\'))));
    char* to = at;  // where the byte at the block's start would go, the escapes so far counted
    while (stops != 0) {
      const std::size_t place = first_marked(stops);
      stops = without_first(stops);
      const auto byte = static_cast<unsigned char>(in[place]);
      std::memcpy(to + place, kEscapes.bytes[byte].data(), 8);
      to += kEscapes.length[byte] - 1u;
      store(to + place + 1, load(in + place + 1));
    }
    in += kBlockBytes;
    at = to + kBlockBytes;
  }
  return static_cast<std::size_t>(at - out) +
         escape_json_string_bytes_bytewise(at, std::string_view(in, static_cast<std::size_t>(end - in)));
#else
  return escape_json_string_bytes_bytewise(out, text);
#endif
}

}  // namespace qv
