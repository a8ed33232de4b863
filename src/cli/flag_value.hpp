#pragma once
// Turning one command-line value into the JSON value its flag kind writes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/command_table.hpp"

namespace qv {

// Exactly ASCII digits (no sign, blanks, hex, octal or exponent; "010" is 10), at most `max`.
[[nodiscard]] std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);

// The largest value an integer kind takes (for a list kind: each element).
std::uint64_t max_for(FlagKind kind);

// The JSON value for one occurrence, or the reason the value is refused.
// For list kinds this is the single element.
[[nodiscard]] Result<Json> parse_flag_value(const FlagSpec& flag, std::string_view text);

bool is_list_kind(FlagKind kind);

}  // namespace qv
