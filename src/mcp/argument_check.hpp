#pragma once
// A tool call's arguments judged against the schema its tool publishes, before anything is
// built or sent: the kind of each member, its bounds, digits where digits are asked for, the
// required members, the command's choice between members, and how deep the value nests. What
// passes is put in the form the request takes: a string of digits given for an integer member,
// or for an identifier published as digits, becomes the number it spells.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// Deeper than any body the application takes; a value this deep is refused unread, so no later
// step (a copy, a writer) walks a value deep enough to exhaust its stack.
inline constexpr std::size_t kMaxArgumentDepth = 64;

// How deep a value nests (a scalar 0, `{}` 1, `{"a":[]}` 2), counted without recursion and
// without going past `limit` + 1.
[[nodiscard]] std::size_t nesting_depth(const Json& value, std::size_t limit);

// Nothing when the arguments may be sent (and `arguments` is then in the request's form), else
// the words for the model: each broken rule in a sentence naming the member, what it must be and
// what it got. `arguments` is an object or null (none given).
[[nodiscard]] std::optional<std::string> check_arguments(const Tool& tool, Json& arguments);

// The tools/call result of a refusal: the words as text, isError.
Json argument_error_result(const std::string& words);

}  // namespace qv::mcp
