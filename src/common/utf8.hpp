#pragma once
// UTF-8 checks shared by the parser (arguments, QV_API_KEY) and the output (answer bodies).
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Replaces each maximal invalid subsequence with U+FFFD (as Python's decode with "replace").
std::string decode_utf8_lossy(std::string_view bytes);

// Well-formed UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Length of the longest well-formed prefix: the size itself when the whole text is valid.
std::size_t valid_utf8_prefix(std::string_view text);

// Decodes in place: valid text (the normal case) is left as it is, without a copy.
void make_valid_utf8(std::string& text);

}  // namespace qv
