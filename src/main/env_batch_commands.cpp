// `env` batch setters: one setting (group, proxy, remark) on many environments, chosen by
// identifier list (envIds) or serial-number list (uniqueIds).
#include <array>
#include <string>

#include "main/command_payload.hpp"
#include "main/env_command_parts.hpp"
#include "main/proxy_args.hpp"

namespace qv::env_parts {

namespace {

constexpr FlagSpec target_list(std::string_view name, char short_name, std::string_view placeholder,
                               std::string_view help, std::string_view key) {
  return {.name = name, .short_name = short_name, .placeholder = placeholder, .kind = FlagKind::TextList,
          .help = help, .json_key = key};
}

constexpr FlagSpec kEnvIdsTarget = target_list(
    "env-ids", 'i', "ENV_IDS", "Target environment IDs (maps to request envIds); choose this or --unique-ids",
    "envIds");
constexpr FlagSpec kUniqueIdsTarget = target_list(
    "unique-ids", 0, "UNIQUE_IDS",
    "Target environment serial IDs (maps to request uniqueIds); choose this or --env-ids", "uniqueIds");

// The opening lines set-group and set-remark share; adjacent literals join at compile time.
#define QV_TARGET_SELECTION_HELP \
    "Target selection:\n" \
    "  - Pass either --env-ids or --unique-ids.\n" \
    "  - At least one of them is required.\n" \
    "  - They map to request fields envIds / uniqueIds.\n" \
    "\n" \
    "Pass multiple targets by repeating the flag.\n" \
    "\n" \
    "Examples:\n"

// Both target lists may be given; both are sent. Targets are checked before the value.
constexpr std::array kSetGroupFlags = {kEnvIdsTarget, kUniqueIdsTarget,
                                       text_flag("group-name", "GROUP_NAME", "", "groupName")};
constexpr std::array kSetGroupRules = {
    require_target_ids_rule(),
    require_present_rule("groupName", "env set-group requires `groupName`; pass --group-name or include it in --json-data"),
};
constexpr std::string_view kSetGroupAfterHelp =
    QV_TARGET_SELECTION_HELP
    "  qv-cli env set-group --env-ids 1001 --env-ids 1002 --group-name cli-test-group\n"
    "  qv-cli env set-group --unique-ids SN001 --unique-ids SN002 --group-name cli-test-group";

constexpr std::array kSetRemarkFlags = {kEnvIdsTarget, kUniqueIdsTarget,
                                        text_flag("env-remark", "ENV_REMARK", "", "envRemark")};
constexpr std::array kSetRemarkRules = {
    require_target_ids_rule(),
    require_present_rule("envRemark", "env set-remark requires `envRemark`; pass --env-remark or include it in --json-data"),
};
constexpr std::string_view kSetRemarkAfterHelp =
    QV_TARGET_SELECTION_HELP
    "  qv-cli env set-remark --env-ids 1001 --env-remark cli-remark\n"
    "  qv-cli env set-remark --unique-ids SN001 --env-remark cli-remark";
#undef QV_TARGET_SELECTION_HELP

// No -i here.
constexpr auto kSetProxyFlags = with_proxy_flags(std::array{
    target_list("env-ids", 0, "ENV_IDS",
                "Target environment IDs (maps to request envIds); repeat --env-ids for multiple values", "envIds"),
    target_list("unique-ids", 0, "UNIQUE_IDS",
                "Target environment serial IDs (maps to request uniqueIds); repeat --unique-ids for multiple values",
                "uniqueIds"),
});

constexpr std::string_view kSetProxyAfterHelp =
    "Request mapping:\n"
    "  --env-ids -> envIds\n"
    "  --unique-ids -> uniqueIds\n"
    "  --proxy-* -> proxy.*\n"
    "\n"
    "Pass multiple targets by repeating the flag.\n"
    "\n"
    "Explicit CLI flags override matching keys inside --json-data.\n"
    "\n"
    "Examples:\n"
    "  qv-cli env set-proxy --env-ids 1001 --env-ids 1002 --proxy-ip 127.0.0.1 --proxy-port 8888 --proxy-type 0 "
    "--proxy-provider 0 --proxy-name local\n"
    "  qv-cli env set-proxy --unique-ids SN001 --unique-ids SN002 --proxy-id 123\n"
    R"(  qv-cli env set-proxy --env-ids 1001 --json-data '{"proxy":{"proxyProvider":"0"}}' --proxy-ip 127.0.0.1)";

// set-proxy's own assembly: an object is always sent. A non-object --json-data is dropped
// (an empty object takes its place), the target lists are written over it, and the proxy
// flags merge into its `proxy` member by member. Nothing is required.
Result<std::string> build_set_proxy_payload(const BuildContext& ctx) {
  Result<std::optional<Json>> data = parse_json_data(ctx.json_data, ctx.json_option);
  if (!data) return Error{data.error()};
  Json body = data.value() && data.value()->is_object() ? std::move(*data.value()) : Json::object();
  const Json targets = build_flag_object(ctx.command, ctx.flags);  // the proxy flags are not in it
  for (const auto& [key, value] : targets.items()) body[key] = value;
  merge_proxy_flags(ctx, body);
  return write_json(body);
}

}  // namespace

constinit const CommandSpec kSetGroup{.name = "set-group", .variant = "SetGroup", .about = "Batch set group",
                                      .after_help = kSetGroupAfterHelp,
                                      .flags = kSetGroupFlags, .rules = kSetGroupRules};
constinit const CommandSpec kSetProxy{.name = "set-proxy", .variant = "SetProxy", .about = "Batch set proxy",
                                      .after_help = kSetProxyAfterHelp, .flags = kSetProxyFlags,
                                      .assembler = build_set_proxy_payload};
constinit const CommandSpec kSetRemark{.name = "set-remark", .variant = "SetRemark", .about = "Batch set remark",
                                       .after_help = kSetRemarkAfterHelp,
                                       .flags = kSetRemarkFlags, .rules = kSetRemarkRules};

}  // namespace qv::env_parts
