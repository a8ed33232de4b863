#pragma once
// Showing bytes from elsewhere (peer answers, rejected settings) safely on one line.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Bytes as printable ASCII: quote, backslash, controls and bytes above 0x7E as \xHH.
// At most `max_bytes` of the input are shown; a longer text ends in "...".
std::string escape_bytes(std::string_view bytes, std::size_t max_bytes);

}  // namespace qv
