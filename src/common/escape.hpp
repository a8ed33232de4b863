#pragma once
// Showing bytes from elsewhere (peer answers, rejected settings) safely on one line, and the hex
// and percent forms that text written for other programs (JSON, URLs) uses for bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Bytes as printable ASCII: quote, backslash, controls and bytes above 0x7E as \xHH.
// At most `max_bytes` of the input are shown; a longer text ends in "...".
std::string escape_bytes(std::string_view bytes, std::size_t max_bytes);

// UTF-8 text with its control characters (C0 U+0000-U+001F, U+007F, C1 U+0080-U+009F) and any
// byte that is not part of a well-formed character as \xHH, byte by byte, the form escape_bytes
// gives them, and every other character as it is: a line stays one line of plain text.
std::string escape_controls(std::string_view text);

enum class HexLetters { lower, upper };

// The byte's two hex digits, high first.
void append_hex_byte(std::string& out, unsigned char byte, HexLetters letters = HexLetters::lower);

// `text` with every byte `keep` refuses written as %HH (upper-case digits, as URLs usually carry
// them) and every other byte as it is.
std::string percent_encode(std::string_view text, bool (*keep)(unsigned char));

}  // namespace qv
