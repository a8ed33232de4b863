#pragma once
// The bytes of a JSON string looked at sixteen at a time where the processor allows it: how far
// a run needs no escape, and the escaping itself. Each has a byte-by-byte twin that gives the
// same results, for the processors without blocks and for the checks that hold the two equal.
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/byte_blocks.hpp"

namespace qv {

// How many bytes from the start a JSON string holds as they are and a checker need not look at
// one by one: printable ASCII but the quote and the backslash. Inline: most strings are short,
// and a call per string would cost more than the block.
std::size_t plain_json_string_bytes_bytewise(std::string_view text);

inline std::size_t plain_json_string_bytes(std::string_view text) {
#if QV_BYTE_BLOCKS
  using namespace blocks;
  std::size_t i = 0;
  for (; i + kBlockBytes <= text.size(); i += kBlockBytes) {
    const Block x = load(text.data() + i);
    // Read as signed, the bytes from 0x80 on are below 0x20 as well.
    const Mask stops = bits(either(below_signed(x, 0x20), either(equal(x, '"'), equal(x, '\\'))));
    if (stops != 0) return i + first_marked(stops);
  }
  return i + plain_json_string_bytes_bytewise(text.substr(i));
#else
  return plain_json_string_bytes_bytewise(text);
#endif
}

// The text escaped as between a JSON string's quotes (quote, backslash and control characters;
// short forms where JSON has them, else \u00xx), written to `out`, which must have room for six
// bytes for each one of the text; every other byte goes out as it is. Returns the bytes written.
std::size_t escape_json_string_bytes(char* out, std::string_view text);
std::size_t escape_json_string_bytes_bytewise(char* out, std::string_view text);
// The ways of escaping by blocks this processor has, the one used last (none without blocks);
// with one of them, the escaping that way: for the checks that hold each to the byte-by-byte one.
enum class JsonEscapeWay { blocks, shuffles };
std::vector<JsonEscapeWay> json_escape_ways();
std::size_t escape_json_string_bytes_by(JsonEscapeWay way, char* out, std::string_view text);

}  // namespace qv
