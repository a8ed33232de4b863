#pragma once
// A member's value as the text that was written, not as a reader would write it again: numbers
// keep every digit and their exponent, strings their escapes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// In `object_text`, one valid JSON object (a leading byte-order mark and blanks around it
// allowed), the text of the value of the member named `key` at its top level, the blanks between
// its tokens dropped so it fits on one line. A repeated key: its last value, as the reader keeps.
// Nothing when the member is not there or the text is not such an object.
std::optional<std::string> member_value_text(std::string_view object_text, std::string_view key);

// Valid JSON text without the blanks between its tokens; the tokens are kept byte for byte.
std::string without_blanks_between_tokens(std::string_view json_text);

// The same in place: the `size` bytes of valid JSON text at `in` written to `out` (which may be
// `in` or lie before it) without those blanks; returns how many bytes were written.
std::size_t squeeze_blanks_between_tokens(char* out, const char* in, std::size_t size);

}  // namespace qv
