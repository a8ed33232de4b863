// `env`: browser environments, the 27 subcommands in help order. Placeholders and keys follow
// from the flag names unless a row says otherwise.
#include <array>
#include <string_view>

#include "commands/body_assembly.hpp"
#include "commands/env_proxy_flags.hpp"

namespace qv::env {

namespace {

using enum FlagKind;
using enum Written;

// The identifier flags shared across the group. `--sn` is accepted for --unique-id only by
// start, close, status and clear-cache.
constexpr FlagSpec kId{.name = "id"};
constexpr FlagSpec kEnvId{.name = "env-id"};
constexpr FlagSpec kUniqueId{.name = "unique-id"};
constexpr FlagSpec kUniqueIdSn{.name = "unique-id", .hidden_alias = "sn"};

constexpr std::array kIdentifierFlags = {kId, kEnvId, kUniqueIdSn};

constexpr std::array kStartFlags = {
    with_help(kId, "Profile ID (maps to id)"),
    with_help(kEnvId, "Environment ID (maps to envId)"),
    with_help(kUniqueIdSn, "Serial Number (maps to sn / uniqueId)"),
    FlagSpec{.name = "args", .help = "Extra args for starting"},  // one string, never split into words
    FlagSpec{.name = "encrypt-key", .help = "Encryption key for end-to-end encrypted environments", .secret = true},
    FlagSpec{.name = "is-headless", .placeholder = kBoolWords, .kind = Bool, .help = "Start in headless mode"},
    FlagSpec{.name = "cdp-evasion", .placeholder = kBoolWords, .kind = Bool, .help = "Enable CDP fingerprint evasion"},
};

constexpr std::array kClearCacheFlags = {
    kId,
    kEnvId,
    kUniqueIdSn,
    FlagSpec{.name = "remove-env-data", .kind = Bool, .help = "Hard delete environment data as well"},
    FlagSpec{.name = "local-storage", .kind = Bool, .help = "Clear localStorage"},
    FlagSpec{.name = "indexed-db", .kind = Bool, .help = "Clear indexedDB", .json_key = "indexedDB"},
    FlagSpec{.name = "cookie", .kind = Bool, .help = "Clear cookie"},
    FlagSpec{.name = "extension", .kind = Bool, .help = "Clear extension"},
    FlagSpec{.name = "extension-file", .kind = Bool, .help = "Clear extension files"},
};
// Every cache kind is cleared unless the user sends false for it.
constexpr std::array kClearCacheRules = {
    default_true_rule("localStorage"), default_true_rule("indexedDB"), default_true_rule("cookie"),
    default_true_rule("extension"),    default_true_rule("extensionFile"),
};

constexpr std::string_view kOsHelp = "Operating system type. 1=Windows, 2=macOS, 3=Android, 4=iOS";
constexpr std::string_view kBrowserTypeHelp = "Browser type. 1=Chrome, 2=Firefox";
constexpr FlagSpec kOs{.name = "os", .kind = U32, .help = kOsHelp};
constexpr FlagSpec kBrowserTypeId{.name = "browser-type-id", .kind = U32, .help = kBrowserTypeHelp};
constexpr FlagSpec kOperatorSystemId{.name = "operator-system-id", .kind = U32, .help = kOsHelp};

constexpr std::array kListFlags = {
    FlagSpec{.name = "env-name"},
    FlagSpec{.name = "group-id", .kind = U64},
    kEnvId,
    FlagSpec{.name = "page-no", .kind = U32},
    FlagSpec{.name = "page-size", .kind = U32},
};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

// The proxy flags follow the command's own four.
constexpr auto kCreateQuickFlags = joined(std::array{
    kBrowserTypeId,
    kOperatorSystemId,
    // The range is the API's to enforce: 0 and 51 are sent as given.
    FlagSpec{.name = "quantity", .kind = U32, .help = "Number of environments to create. Range: 1-50"},
    FlagSpec{.name = "group-id", .kind = U64, .help = "Environment group ID"},
}, kProxyPayloadFlags);
constexpr std::array kCreateQuickRules = {
    default_number_rule("browserTypeId", 1),
    default_number_rule("operatorSystemId", 1),
    default_number_rule("quantity", 1),
    custom_rule(merge_proxy_flags),
};

// The bodies of these two are the API's to validate; the tool sends --json-data as given.
constexpr std::string_view kCreateAdvancedAfterHelp =
    "CLI behavior:\n"
    "  - Only supports passing the request body via --json-data.\n"
    "  - The CLI does not validate request fields for this endpoint.\n"
    "  - Payload validation is handled by the API.\n"
    "\n"
    "Example:\n"
    "  qv-cli env create-advanced --json-data "
    R"('{"browserTypeId":1,"operatorSystemId":1,"envName":"cli-adv-test"}')";

constexpr std::string_view kUpdateAfterHelp =
    "CLI behavior:\n"
    "  - Only supports passing the request body via --json-data.\n"
    "  - The CLI does not validate request fields for this endpoint.\n"
    "  - Payload validation is handled by the API.\n"
    "\n"
    "Example:\n"
    R"(  qv-cli env update --json-data '{"envId":"1868548141708648448","envName":"cli-updated"}')";

constexpr std::array kDeleteFlags = {
    FlagSpec{.name = "env-ids", .short_name = 'i', .kind = TextList},
    FlagSpec{.name = "remove-env-data", .kind = Bool},
};
constexpr std::array kDeleteRules = {require_non_empty_array_rule("envIds")};  // uniqueIds is no alternative here

constexpr std::array kEnvIdOnlyFlags = {kEnvId};
constexpr std::array kEnvIdRequired = {require_present_rule("envId")};

constexpr std::array kUaGetFlags = {
    kOs,
    FlagSpec{.name = "os-version", .help = "OS version, for example: Windows 11, macOS 14"},
    FlagSpec{.name = "vendor", .kind = U32, .help = kBrowserTypeHelp},
};
constexpr std::array kOsRequired = {require_present_rule("os")};

constexpr std::array kResolutionListFlags = {
    kOs,
    FlagSpec{.name = "ua", .help = "User-Agent string used to filter matching resolutions"},
};

constexpr std::array kOsOnlyFlags = {kOs};

constexpr std::array kClearCloudCacheFlags = {
    FlagSpec{.name = "cookie", .kind = Bool},
    kEnvId,
    kUniqueId,
    FlagSpec{.name = "others", .kind = Bool},
};

constexpr std::array kFingerprintRefreshFlags = {
    with_help(kEnvId, "Environment ID"),
    with_help(kUniqueId, "Environment serial number"),
    FlagSpec{.name = "ua-version", .kind = U32, .help = "Target browser UA version"},
    kBrowserTypeId,
    kOperatorSystemId,
    FlagSpec{.name = "advanced-setting", .kind = Checked, .help = "Advanced fingerprint settings JSON object",
             .written = ByRule, .check = parse_json_object_arg},
};

// Exactly one of envId and uniqueId, judged on the assembled body, so --json-data counts like
// a flag. "" is a target; null is none and stays in the body.
std::optional<Failure> require_one_fingerprint_target(const BuildContext& ctx, Json& body) {
  const auto given = [&](const char* key) { return body.contains(key) && !body[key].is_null(); };
  const bool env_id = given("envId");
  const bool unique_id = given("uniqueId");
  if (env_id && unique_id) return failed_check(ctx, BodyFailure::Check::both_of, {"envId", "uniqueId"});
  if (!env_id && !unique_id) {
    Failure failure = failed_check(ctx, BodyFailure::Check::none_of, {"envId", "uniqueId"});
    std::get<BodyFailure>(failure.fact).exactly_one = true;
    return failure;
  }
  return std::nullopt;
}

constexpr std::array kFingerprintRefreshRules = {
    custom_rule(require_one_fingerprint_target),
    merge_flag_rule("advancedSetting", "advanced-setting"),
};

// The batch setters: one setting on many environments, chosen by identifier list (envIds) or
// serial-number list (uniqueIds). Both lists may be given; both are sent.
constexpr FlagSpec kEnvIdsTarget{.name = "env-ids", .short_name = 'i', .kind = TextList,
                                 .help = "Target environment IDs (maps to request envIds); choose this or --unique-ids"};
constexpr FlagSpec kUniqueIdsTarget{
    .name = "unique-ids", .kind = TextList,
    .help = "Target environment serial IDs (maps to request uniqueIds); choose this or --env-ids"};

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

// Targets are checked before the value.
constexpr std::array kSetGroupFlags = {kEnvIdsTarget, kUniqueIdsTarget, FlagSpec{.name = "group-name"}};
constexpr std::array kSetGroupRules = {require_target_ids_rule(), require_present_rule("groupName")};
constexpr std::string_view kSetGroupAfterHelp =
    QV_TARGET_SELECTION_HELP
    "  qv-cli env set-group --env-ids 1001 --env-ids 1002 --group-name cli-test-group\n"
    "  qv-cli env set-group --unique-ids SN001 --unique-ids SN002 --group-name cli-test-group";

constexpr std::array kSetRemarkFlags = {kEnvIdsTarget, kUniqueIdsTarget, FlagSpec{.name = "env-remark"}};
constexpr std::array kSetRemarkRules = {require_target_ids_rule(), require_present_rule("envRemark")};
constexpr std::string_view kSetRemarkAfterHelp =
    QV_TARGET_SELECTION_HELP
    "  qv-cli env set-remark --env-ids 1001 --env-remark cli-remark\n"
    "  qv-cli env set-remark --unique-ids SN001 --env-remark cli-remark";
#undef QV_TARGET_SELECTION_HELP

// No -i here.
constexpr auto kSetProxyFlags = joined(std::array{
    FlagSpec{.name = "env-ids", .kind = TextList,
             .help = "Target environment IDs (maps to request envIds); repeat --env-ids for multiple values"},
    FlagSpec{.name = "unique-ids", .kind = TextList,
             .help = "Target environment serial IDs (maps to request uniqueIds); repeat --unique-ids for multiple "
                     "values"},
}, kProxyPayloadFlags);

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
Result<Json, Failure> assemble_set_proxy(const BuildContext& ctx) {
  Result<std::optional<Json>, Failure> data = given_json(ctx);
  if (!data) return data.error();
  Json body = data.value() && data.value()->is_object() ? std::move(*data.value()) : Json::object();
  Json targets = build_flag_object(ctx.command, ctx.flags);  // the proxy flags are not in it
  for (auto it = targets.begin(); it != targets.end(); ++it) body[it.key()] = std::move(*it);
  merge_proxy_flags(ctx, body);
  return body;
}

constexpr std::array kCommands = {
    CommandSpec{.name = "start", .about = "Start browser environment (by ID, EnvID, or SN)",
                .path = "/api/env/start", .flags = kStartFlags, .effect = Effect::Changes},
    CommandSpec{.name = "close", .about = "Close browser environment", .path = "/api/env/close",
                .flags = kIdentifierFlags, .effect = Effect::Changes},
    CommandSpec{.name = "status", .about = "Get status of browser environment", .path = "/api/env/status",
                .flags = kIdentifierFlags, .effect = Effect::Reads},
    CommandSpec{.name = "close-all", .about = "Close all active environments", .path = "/api/env/closeAll",
                .effect = Effect::Changes},
    CommandSpec{.name = "clear-cache", .about = "Clear local environment cache", .path = "/api/env/removeLocalCache",
                .flags = kClearCacheFlags, .rules = kClearCacheRules, .effect = Effect::Destroys},
    CommandSpec{.name = "screens", .about = "Get all screen info", .path = "/api/env/getAllScreen",
                .effect = Effect::Reads},
    CommandSpec{.name = "arrange", .about = "Arrange active windows", .path = "/api/env/arrangeWindows",
                .effect = Effect::Changes},
    CommandSpec{.name = "processes", .about = "Get process IDs for all active environments",
                .path = "/api/env/getAllProcessIds", .effect = Effect::Reads},
    CommandSpec{.name = "debug-info", .about = "Get all debug info", .path = "/api/env/getAllDebugInfo",
                .effect = Effect::Reads},
    CommandSpec{.name = "list", .about = "Get a list of browser profiles", .path = "/api/env/page",
                .flags = kListFlags, .rules = kListRules, .effect = Effect::Reads},
    CommandSpec{.name = "create-quick", .about = "Quick create browser profile", .path = "/api/env/create/quick",
                .flags = kCreateQuickFlags, .rules = kCreateQuickRules, .effect = Effect::Changes},
    CommandSpec{.name = "create-advanced", .about = "Advanced create browser profile (JSON body only)",
                .after_help = kCreateAdvancedAfterHelp, .path = "/api/env/create/advanced", .effect = Effect::Changes},
    CommandSpec{.name = "update", .about = "Modify browser profile (JSON body only)", .after_help = kUpdateAfterHelp,
                .path = "/api/env/update", .effect = Effect::Changes},
    CommandSpec{.name = "delete", .about = "Delete browser profile", .path = "/api/env/removeToRecycleBin/batch",
                .flags = kDeleteFlags, .rules = kDeleteRules, .effect = Effect::Destroys},
    CommandSpec{.name = "info", .about = "Get browser profile details", .path = "/api/env/detail",
                .flags = kEnvIdOnlyFlags, .rules = kEnvIdRequired, .effect = Effect::Reads},
    CommandSpec{.name = "ua-versions", .about = "Get browser core versions", .method = "GET",
                .path = "/api/env/advanced/ua/versions", .effect = Effect::Reads},
    CommandSpec{.name = "ua-get", .about = "Get browser UA", .path = "/api/env/advanced/ua/get",
                .flags = kUaGetFlags, .rules = kOsRequired, .effect = Effect::Reads},
    CommandSpec{.name = "resolution-list", .about = "Get available resolutions",
                .path = "/api/env/base/resolution/list", .flags = kResolutionListFlags, .rules = kOsRequired,
                .effect = Effect::Reads},
    CommandSpec{.name = "platform-list", .about = "Get available platforms", .method = "GET",
                .path = "/api/system/platform/list", .effect = Effect::Reads},
    CommandSpec{.name = "lock-query", .about = "Get browser lock status", .path = "/api/env/lock/query",
                .flags = kEnvIdOnlyFlags, .rules = kEnvIdRequired, .effect = Effect::Reads},
    CommandSpec{.name = "timezone-language-list", .about = "Get timezone and language list",
                .path = "/api/env/base/list", .flags = kOsOnlyFlags, .rules = kOsRequired, .effect = Effect::Reads},
    // No rules: nothing required, no defaults, a non-object --json-data is sent as given.
    CommandSpec{.name = "clear-cloud-cache", .about = "Clear cloud cache", .path = "/api/env/cache/cleanCloud",
                .flags = kClearCloudCacheFlags, .effect = Effect::Destroys},
    CommandSpec{.name = "fingerprint-refresh", .about = "Refresh Fingerprint", .path = "/api/env/fingerprint/refresh",
                .flags = kFingerprintRefreshFlags, .rules = kFingerprintRefreshRules, .effect = Effect::Changes},
    CommandSpec{.name = "set-group", .about = "Batch set group", .after_help = kSetGroupAfterHelp,
                .path = "/api/env/setGroup/batch", .flags = kSetGroupFlags, .rules = kSetGroupRules,
                .effect = Effect::Changes},
    CommandSpec{.name = "set-proxy", .about = "Batch set proxy", .after_help = kSetProxyAfterHelp,
                .path = "/api/env/setProxy/batch", .flags = kSetProxyFlags, .assemble = assemble_set_proxy,
                .effect = Effect::Changes},
    CommandSpec{.name = "set-remark", .about = "Batch set remark", .after_help = kSetRemarkAfterHelp,
                .path = "/api/env/setRemark/batch", .flags = kSetRemarkFlags, .rules = kSetRemarkRules,
                .effect = Effect::Changes},
    CommandSpec{.name = "mobile-devices", .about = "Mobile device models", .path = "/api/env/base/mobile/devices",
                .effect = Effect::Reads},
};

}  // namespace

constinit const CommandSpec kGroup{.name = "env", .about = "Browser environment management", .subcommands = kCommands};

}  // namespace qv::env
