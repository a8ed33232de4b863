// The loops that look at every answer byte a block at a time, held to their byte-by-byte twins,
// on any bytes and from each of the first sixteen places in them (the blocks fall elsewhere).
// Invariants: the same well-formed UTF-8 prefix in blocks of every width the processor has, the
// same character count, the same run of plain string bytes, the same escaped text every way the
// processor has; the quick JSON check's first blank is the first blank outside strings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json_compact.hpp"
#include "common/json_string_scan.hpp"
#include "common/json_tokens.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"

using qvfuzz::require;

namespace {

// Where the first blank outside strings stands in valid JSON text; its size when none does.
std::size_t first_blank_outside_strings(std::string_view json_text) {
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (qv::is_json_blank(c)) {
      return i;
    } else if (c == '"') {
      in_string = true;
    }
  }
  return json_text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string blocks_out;
  std::string bytes_out;
  for (std::size_t from = 0; from < std::min<std::size_t>(input.size() + 1, 16); ++from) {
    const std::string_view text = input.substr(from);
    const std::size_t prefix = qv::valid_utf8_prefix_bytewise(text);
    for (const std::size_t width : qv::utf8_block_widths()) {
      require(qv::valid_utf8_prefix_in_blocks_of(width, text) == prefix, "the UTF-8 prefixes differ", text);
    }
    require(qv::count_non_continuation_bytes(text) == qv::count_non_continuation_bytes_bytewise(text),
            "the character counts differ", text);
    require(qv::plain_json_string_bytes(text) == qv::plain_json_string_bytes_bytewise(text),
            "the plain string runs differ", text);
    bytes_out.assign(text.size() * 6, '\0');
    bytes_out.resize(qv::escape_json_string_bytes_bytewise(bytes_out.data(), text));
    for (const qv::JsonEscapeWay way : qv::json_escape_ways()) {
      blocks_out.assign(text.size() * 6, '\0');
      blocks_out.resize(qv::escape_json_string_bytes_by(way, blocks_out.data(), text));
      require(blocks_out == bytes_out, "the escaped texts differ", text);
    }
  }
  std::size_t first_blank = 0;
  if (qv::is_one_json_value(input, first_blank)) {
    require(first_blank == first_blank_outside_strings(input), "the first blank is misplaced", input);
  }
  return 0;
}
