#pragma once
// UTF-8 checks shared by the parser (arguments, QV_API_KEY) and the output (answer bodies).
#include <string>
#include <string_view>

namespace qv {

// Replaces each maximal invalid subsequence with U+FFFD (as Python's decode with "replace").
std::string decode_utf8_lossy(std::string_view bytes);

// Well-formed UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace qv
