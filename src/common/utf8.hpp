#pragma once
// UTF-8 checks shared by the parser (arguments, QV_API_KEY) and the output (answer bodies).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Replaces each maximal invalid subsequence with U+FFFD (as Python's decode with "replace").
std::string decode_utf8_lossy(std::string_view bytes);

// Well-formed UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Length of the longest well-formed prefix: the size itself when the whole text is valid.
// Sixteen bytes at a time where the processor allows it.
std::size_t valid_utf8_prefix(std::string_view text);
// The same, a character at a time: what the block-wise reading must always agree with.
std::size_t valid_utf8_prefix_bytewise(std::string_view text);
// The block widths (in bytes) the reading can use on this processor, the one it uses last; none
// where it has no blocks. With one of them: the reading in blocks of that width, for the checks
// that hold each to the byte-by-byte one.
std::vector<std::size_t> utf8_block_widths();
std::size_t valid_utf8_prefix_in_blocks_of(std::size_t width, std::string_view text);

// Bytes that are not continuation bytes (10xxxxxx): the number of characters of valid UTF-8.
std::size_t count_non_continuation_bytes(std::string_view text);
std::size_t count_non_continuation_bytes_bytewise(std::string_view text);

// The first character of the text, whole: its lead byte says how long it is. One byte when the
// text does not open with a well-formed character; empty for empty text.
std::string_view first_character(std::string_view text);

// A character cut off at the end of a text: how many of its bytes are there, how many are missing.
// Both 0 when the text ends with a complete character or with bytes that cannot open one.
struct CutCharacter {
  std::size_t present = 0;
  std::size_t missing = 0;
};
CutCharacter cut_character_at_end(std::string_view text);

}  // namespace qv
