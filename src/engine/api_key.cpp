#include "engine/api_key.hpp"

#include "common/utf8.hpp"

namespace qv {

std::optional<std::string> resolve_api_key(const std::optional<std::string>& flag_value,
                                           std::optional<std::string_view> env_value) {
  if (flag_value) return flag_value;
  if (env_value && is_valid_utf8(*env_value)) return std::string(*env_value);
  return std::nullopt;
}

}  // namespace qv
