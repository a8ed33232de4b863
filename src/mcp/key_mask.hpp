#pragma once
// The API key kept out of what a model reads: an application that echoes request headers (an
// error page quoting `Authorization: Bearer ...`) would otherwise hand the key to the model.
// Every occurrence becomes the same placeholder the trace and dry runs show.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/json_text.hpp"

namespace qv::mcp {

// Replaces the key in `text`, as it is and as a JSON string writes it; how many were replaced.
std::size_t mask_key(std::string& text, std::string_view key);

// The same in every string and member name of a value, walked without recursion.
std::size_t mask_key_in(Json& value, std::string_view key);

}  // namespace qv::mcp
