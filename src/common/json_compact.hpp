#pragma once
// Whether a large text is one JSON value, told in a single quick pass over its bytes: the
// library's reader takes about a tenth of a second per few MB just to say yes.
#include <cstddef>
#include <optional>
#include <string_view>

namespace qv {

// Exactly one JSON value (RFC 8259), blanks around it allowed, as the library's reader accepts it
// but stricter where that reader is lenient: no byte-order mark, no NUL byte taken for the end.
// Strings must be well-formed UTF-8 without raw control characters or a lone surrogate escape;
// a number beyond what a double holds is refused, as that reader refuses it.
bool is_one_json_value(std::string_view text);
// The same, and where the first blank outside strings stands (the text's size when there is
// none): a compact value needs no second look for blanks to drop.
bool is_one_json_value(std::string_view text, std::size_t& first_blank);

// The length of the one JSON value that starts `text` (no blank before it), checked as above;
// nothing when none starts there. What follows it is not looked at.
std::optional<std::size_t> json_value_length(std::string_view text);

}  // namespace qv
