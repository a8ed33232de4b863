#include "commands/env_proxy_flags.hpp"
#include "commands/body_rules.hpp"

#include <string>

namespace qv {

std::optional<Json> build_proxy_object(const CommandSpec& command, const FlagValues& flags) {
  Json proxy = Json::object();
  for (const FlagSpec& proxy_flag : kProxyPayloadFlags) {
    for (std::size_t i = 0; i < command.flags.size(); ++i) {
      if (command.flags[i].name != proxy_flag.name) continue;
      if (const Json* value = flags.get(i)) proxy[flag_json_key(proxy_flag)] = *value;
      break;
    }
  }
  if (proxy.empty()) return std::nullopt;
  return proxy;
}

std::optional<BuildFailure> merge_proxy_flags(const BuildContext& ctx, Json& body) {
  if (std::optional<Json> proxy = build_proxy_object(ctx.command, ctx.flags)) {
    merge_object_field(body, "proxy", *proxy);
  }
  return std::nullopt;
}

}  // namespace qv
