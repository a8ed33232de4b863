#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// --api-key (even empty) wins; then QV_API_KEY when set and valid UTF-8; else none.
std::optional<std::string> resolve_api_key(const std::optional<std::string>& flag_value,
                                           std::optional<std::string_view> env_value);

}  // namespace qv
