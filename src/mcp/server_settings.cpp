#include "mcp/server_settings.hpp"

#include "commands/command_tree.hpp"
#include "engine/api_key.hpp"
#include "mcp/request_state.hpp"

namespace qv::mcp {

ResultRules result_rules(const ServerSettings& settings, const World& world) {
  // Settings made by hand may give no options at all: an option not given is then absent.
  const std::size_t index = *global_option_named("api-key");
  const std::optional<Json>* key_option = index < settings.given.size() ? &settings.given[index] : nullptr;
  const std::optional<std::string> key = resolve_api_key(
      key_option != nullptr && *key_option ? std::optional<std::string>((*key_option)->get<std::string>())
                                           : std::nullopt,
      world.env("QV_API_KEY"));
  return ResultRules{.max_chars = settings.max_result_chars, .key = key.value_or("")};
}

std::optional<std::string> seal_key_for(const ServerSettings& settings) {
  // It lives only in this process: a state made by another run never verifies.
  if (!settings.gating.confirm_destructive) return std::string();
  std::string key = fresh_seal_key();
  if (key.empty()) return std::nullopt;
  return key;
}

Json served_tool_list(const ServerSettings& settings) {
  Json list = tool_list(settings.gating);
  announce_result_budget(list, settings.max_result_chars);
  return list;
}

}  // namespace qv::mcp
