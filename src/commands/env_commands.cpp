// `env`: browser environments, the 27 subcommands in help order. Placeholders and keys follow
// from the flag names unless a row says otherwise.
#include <array>
#include <string_view>

#include "commands/body_assembly.hpp"
#include "commands/env_proxy_flags.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::env {

namespace {

using enum FlagKind;
using enum Written;

// The identifier flags shared across the group. `--sn` is accepted for --unique-id only by
// start, close, status and clear-cache.
constexpr FlagSpec kId{.name = "id", .meaning = "Profile ID of the environment"};
constexpr FlagSpec kEnvId{.name = "env-id", .meaning = "Environment ID"};
constexpr FlagSpec kUniqueId{.name = "unique-id", .meaning = "Serial number of the environment"};
constexpr FlagSpec kUniqueIdSn{
    .name = "unique-id", .hidden_alias = "sn", .meaning = "Serial number of the environment"};

constexpr std::array kIdentifierFlags = {kId, kEnvId, kUniqueIdSn};

constexpr std::array kStartFlags = {
    with_help(kId, "Profile ID (maps to id)"),
    with_help(kEnvId, "Environment ID (maps to envId)"),
    with_help(kUniqueIdSn, "Serial Number (maps to sn / uniqueId)"),
    FlagSpec{.name = "args",
             .help = "Extra args for starting",
             .meaning = "Extra browser launch arguments, as one string"},  // one string, never split into words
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
    default_true_rule("localStorage"), default_true_rule("indexedDB"),     default_true_rule("cookie"),
    default_true_rule("extension"),    default_true_rule("extensionFile"),
};

constexpr std::string_view kOsHelp = "Operating system type. 1=Windows, 2=macOS, 3=Android, 4=iOS";
constexpr std::string_view kBrowserTypeHelp = "Browser type. 1=Chrome, 2=Firefox";
constexpr FlagSpec kOs{.name = "os", .kind = U32, .help = kOsHelp};
constexpr FlagSpec kBrowserTypeId{.name = "browser-type-id", .kind = U32, .help = kBrowserTypeHelp};
constexpr FlagSpec kOperatorSystemId{.name = "operator-system-id", .kind = U32, .help = kOsHelp};

constexpr std::array kListFlags = {
    FlagSpec{.name = "env-name", .is = ValueIs::filter, .meaning = "Only environments of this name"},
    FlagSpec{.name = "group-id",
             .kind = U64,
             .is = ValueIs::identifier | ValueIs::filter,
             .meaning = "Only environments of this group (group ID)"},
    as_filter(kEnvId),
    FlagSpec{.name = "page-no", .kind = U32, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"},
    FlagSpec{.name = "page-size", .kind = U32, .is = ValueIs::page, .meaning = "Environments per page (default 10)"},
};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

// The proxy flags follow the command's own four.
constexpr auto kCreateQuickFlags = joined(
    std::array{
        kBrowserTypeId,
        kOperatorSystemId,
        // The range is the API's to enforce: 0 and 51 are sent as given.
        FlagSpec{.name = "quantity", .kind = U32, .help = "Number of environments to create. Range: 1-50"},
        FlagSpec{.name = "group-id", .kind = U64, .is = ValueIs::identifier, .help = "Environment group ID"},
    },
    kProxyPayloadFlags);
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
    FlagSpec{.name = "env-ids",
             .short_name = 'i',
             .kind = TextList,
             .meaning = "IDs of the environments to move to the recycle bin"},
    FlagSpec{.name = "remove-env-data", .kind = Bool, .meaning = "Also delete the environments' local data"},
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
    as_filter(kOs),
    FlagSpec{.name = "ua", .is = ValueIs::filter, .help = "User-Agent string used to filter matching resolutions"},
};

constexpr std::array kOsOnlyFlags = {as_filter(kOs)};

constexpr std::array kClearCloudCacheFlags = {
    FlagSpec{.name = "cookie", .kind = Bool, .meaning = "Clear the cookies kept in the cloud"},
    kEnvId,
    kUniqueId,
    FlagSpec{.name = "others", .kind = Bool, .meaning = "Clear the other data kept in the cloud"},
};

constexpr std::array kFingerprintRefreshFlags = {
    with_help(kEnvId, "Environment ID"),
    with_help(kUniqueId, "Environment serial number"),
    FlagSpec{.name = "ua-version", .kind = U32, .help = "Target browser UA version"},
    kBrowserTypeId,
    kOperatorSystemId,
    FlagSpec{.name = "advanced-setting",
             .kind = Checked,
             .help = "Advanced fingerprint settings JSON object",
             .written = ByRule,
             .check = parse_json_object_arg},
};

// The one target (the row's one-of) is checked first.
constexpr std::array kFingerprintRefreshRules = {merge_flag_rule("advancedSetting", "advanced-setting")};

// The batch setters: one setting on many environments, chosen by identifier list (envIds) or
// serial-number list (uniqueIds). Both lists may be given; both are sent.
constexpr FlagSpec kEnvIdsTarget{.name = "env-ids",
                                 .short_name = 'i',
                                 .kind = TextList,
                                 .help = "Target environment IDs (maps to request envIds); choose this or --unique-ids",
                                 .meaning = "IDs of the environments to change"};
constexpr FlagSpec kUniqueIdsTarget{
    .name = "unique-ids",
    .kind = TextList,
    .help = "Target environment serial IDs (maps to request uniqueIds); choose this or --env-ids",
    .meaning = "Serial numbers of the environments to change"};

// The opening lines set-group and set-remark share; adjacent literals join at compile time.
#define QV_TARGET_SELECTION_HELP                         \
  "Target selection:\n"                                  \
  "  - Pass either --env-ids or --unique-ids.\n"         \
  "  - At least one of them is required.\n"              \
  "  - They map to request fields envIds / uniqueIds.\n" \
  "\n"                                                   \
  "Pass multiple targets by repeating the flag.\n"       \
  "\n"                                                   \
  "Examples:\n"

// Targets (the row's one-of) are checked before the value.
constexpr std::array kSetGroupFlags = {kEnvIdsTarget, kUniqueIdsTarget,
                                       FlagSpec{.name = "group-name", .meaning = "Name of the group to move them to"}};
constexpr std::array kSetGroupRules = {require_present_rule("groupName")};
constexpr std::string_view kSetGroupAfterHelp = QV_TARGET_SELECTION_HELP
    "  qv-cli env set-group --env-ids 1001 --env-ids 1002 --group-name cli-test-group\n"
    "  qv-cli env set-group --unique-ids SN001 --unique-ids SN002 --group-name cli-test-group";

constexpr std::array kSetRemarkFlags = {kEnvIdsTarget, kUniqueIdsTarget,
                                        FlagSpec{.name = "env-remark", .meaning = "The remark to set"}};
constexpr std::array kSetRemarkRules = {require_present_rule("envRemark")};
constexpr std::string_view kSetRemarkAfterHelp = QV_TARGET_SELECTION_HELP
    "  qv-cli env set-remark --env-ids 1001 --env-remark cli-remark\n"
    "  qv-cli env set-remark --unique-ids SN001 --env-remark cli-remark";
#undef QV_TARGET_SELECTION_HELP

// No -i here.
constexpr auto kSetProxyFlags = joined(
    std::array{
        FlagSpec{.name = "env-ids",
                 .kind = TextList,
                 .help = "Target environment IDs (maps to request envIds); repeat --env-ids for multiple values",
                 .meaning = "IDs of the environments to change"},
        FlagSpec{.name = "unique-ids",
                 .kind = TextList,
                 .help = "Target environment serial IDs (maps to request uniqueIds); repeat --unique-ids for multiple "
                         "values",
                 .meaning = "Serial numbers of the environments to change"},
    },
    kProxyPayloadFlags);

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
[[nodiscard]] Result<Json, BuildFailure> assemble_set_proxy(const BuildContext& ctx) {
  Result<std::optional<Json>, BuildFailure> data = given_json(ctx);
  if (!data) return data.error();
  Json body = data.value() && data.value()->is_object() ? std::move(*data.value()) : Json::object();
  Json targets = build_flag_object(ctx.command, ctx.flags);  // the proxy flags are not in it
  for (auto it = targets.begin(); it != targets.end(); ++it) body[it.key()] = std::move(*it);
  if (auto failed = merge_proxy_flags(ctx, body)) return *failed;
  return body;
}

// The choices between members. The one-shot command leaves the identifier's to the API; it
// holds the body to exactly one fingerprint target ("" is one; null is none and stays in the
// body), and to at least one non-empty target list.
constexpr std::array<std::string_view, 3> kIdentifierChoice = {"id", "envId", "uniqueId"};
constexpr std::array<std::string_view, 2> kFingerprintTargets = {"envId", "uniqueId"};
constexpr std::array<std::string_view, 2> kTargetLists = {"envIds", "uniqueIds"};
constexpr OneOf kOneFingerprintTarget{kFingerprintTargets, true, OneOfGiven::present};
constexpr OneOf kSomeTargetList{kTargetLists, false, OneOfGiven::non_empty_array};

// The members the two whole-body commands are known to take, from create-quick's flags, the
// batch setters' members and the examples; a tool's schema publishes them and stays open.
constexpr FlagSpec kEnvNameMember{.name = "env-name", .meaning = "Name of the environment"};
constexpr FlagSpec kEnvRemarkMember{.name = "env-remark", .meaning = "Remark of the environment"};
constexpr FlagSpec kGroupIdMember{
    .name = "group-id", .kind = U64, .is = ValueIs::identifier, .meaning = "ID of the environment's group"};
constexpr auto kCreateAdvancedMembers =
    joined(std::array{kBrowserTypeId, kOperatorSystemId, kEnvNameMember, kEnvRemarkMember, kGroupIdMember},
           kProxyPayloadFlags);
constexpr auto kUpdateMembers =
    joined(std::array{FlagSpec{.name = "env-id", .meaning = "ID of the environment to change"}, kEnvNameMember,
                      kEnvRemarkMember, kGroupIdMember},
           kProxyPayloadFlags);
constexpr std::array<std::string_view, 1> kEnvIdMember = {"envId"};

constexpr std::array kCommands = {
    CommandSpec{
        .name = "start",
        .about = "Start browser environment (by ID, EnvID, or SN)",
        .path = "/api/env/start",
        .flags = kStartFlags,
        .tool = {.title = "Start browser environment",
                 .summary = "Start a browser environment, chosen by its profile ID, environment ID or serial number",
                 .effect = Effect::Changes,
                 .always_loaded = true},
        .one_of = {kIdentifierChoice}},
    CommandSpec{.name = "close",
                .about = "Close browser environment",
                .path = "/api/env/close",
                .flags = kIdentifierFlags,
                .tool = {.title = "Close browser environment",
                         .summary = "Close a running browser environment",
                         .effect = Effect::Changes,
                         .always_loaded = true},
                .one_of = {kIdentifierChoice}},
    CommandSpec{.name = "status",
                .about = "Get status of browser environment",
                .path = "/api/env/status",
                .flags = kIdentifierFlags,
                .tool = {.title = "Browser environment status",
                         .summary = "Get whether a browser environment is running",
                         .effect = Effect::Reads},
                .one_of = {kIdentifierChoice}},
    CommandSpec{.name = "close-all",
                .about = "Close all active environments",
                .path = "/api/env/closeAll",
                .tool = {.title = "Close all browser environments",
                         .summary = "Close every running browser environment",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "clear-cache",
                .about = "Clear local environment cache",
                .path = "/api/env/removeLocalCache",
                .flags = kClearCacheFlags,
                .rules = kClearCacheRules,
                .tool = {.title = "Clear environment cache",
                         .summary = "Clear a browser environment's local cache: every kind unless set to false",
                         .effect = Effect::Destroys},
                .one_of = {kIdentifierChoice}},
    CommandSpec{.name = "screens",
                .about = "Get all screen info",
                .path = "/api/env/getAllScreen",
                .tool = {.title = "List screens",
                         .summary = "Get information on every screen (monitor) of this computer",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "arrange",
                .about = "Arrange active windows",
                .path = "/api/env/arrangeWindows",
                .tool = {.title = "Arrange environment windows",
                         .summary = "Arrange the windows of the running browser environments on the screen",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "processes",
                .about = "Get process IDs for all active environments",
                .path = "/api/env/getAllProcessIds",
                .tool = {.title = "Environment process IDs",
                         .summary = "Get the process IDs of every running browser environment",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "debug-info",
                .about = "Get all debug info",
                .path = "/api/env/getAllDebugInfo",
                .tool = {.title = "Environment debugging information",
                         .summary = "Get the debugging information of every running browser environment",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "list",
                .about = "Get a list of browser profiles",
                .path = "/api/env/page",
                .flags = kListFlags,
                .rules = kListRules,
                .tool = {.title = "List browser environments",
                         .summary = "List browser environments (profiles), a page at a time, optionally filtered",
                         .effect = Effect::Reads,
                         .always_loaded = true}},
    CommandSpec{
        .name = "create-quick",
        .about = "Quick create browser profile",
        .path = "/api/env/create/quick",
        .flags = kCreateQuickFlags,
        .rules = kCreateQuickRules,
        .tool =
            {.title = "Quick-create browser environments",
             .summary =
                 "Create browser environments with generated fingerprints, optionally in a group and behind a proxy",
             .effect = Effect::Changes}},
    CommandSpec{.name = "create-advanced",
                .about = "Advanced create browser profile (JSON body only)",
                .after_help = kCreateAdvancedAfterHelp,
                .path = "/api/env/create/advanced",
                .tool = {.title = "Create browser environment in detail",
                         .summary = "Create a browser environment from a full description. The members listed are the "
                                    "usual ones; others the application knows are sent as given",
                         .effect = Effect::Changes,
                         .body_members = kCreateAdvancedMembers}},
    CommandSpec{
        .name = "update",
        .about = "Modify browser profile (JSON body only)",
        .after_help = kUpdateAfterHelp,
        .path = "/api/env/update",
        .tool = {.title = "Change environment settings",
                 .summary = "Change a browser environment's settings: give envId and the members to change. The "
                            "members listed are the usual ones; others the application knows are sent as given",
                 .effect = Effect::Changes,
                 .required = kEnvIdMember,
                 .body_members = kUpdateMembers}},
    CommandSpec{.name = "delete",
                .about = "Delete browser profile",
                .path = "/api/env/removeToRecycleBin/batch",
                .flags = kDeleteFlags,
                .rules = kDeleteRules,
                .tool = {.title = "Move environments to the recycle bin",
                         .summary = "Move browser environments to the recycle bin",
                         .effect = Effect::Destroys}},
    CommandSpec{.name = "info",
                .about = "Get browser profile details",
                .path = "/api/env/detail",
                .flags = kEnvIdOnlyFlags,
                .rules = kEnvIdRequired,
                .tool = {.title = "Browser environment details",
                         .summary = "Get the details of one browser environment",
                         .effect = Effect::Reads,
                         .always_loaded = true}},
    CommandSpec{.name = "ua-versions",
                .about = "Get browser core versions",
                .method = "GET",
                .path = "/api/env/advanced/ua/versions",
                .tool = {.title = "Browser core versions",
                         .summary = "List the browser core versions available",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "ua-get",
                .about = "Get browser UA",
                .path = "/api/env/advanced/ua/get",
                .flags = kUaGetFlags,
                .rules = kOsRequired,
                .tool = {.title = "Get a User-Agent string",
                         .summary = "Get a browser User-Agent string for an operating system",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "resolution-list",
                .about = "Get available resolutions",
                .path = "/api/env/base/resolution/list",
                .flags = kResolutionListFlags,
                .rules = kOsRequired,
                .tool = {.title = "Available screen resolutions",
                         .summary = "List the screen resolutions available for an operating system",
                         .effect = Effect::Reads}},
    CommandSpec{
        .name = "platform-list",
        .about = "Get available platforms",
        .method = "GET",
        .path = "/api/system/platform/list",
        .tool = {.title = "Available platforms", .summary = "List the platforms available", .effect = Effect::Reads}},
    CommandSpec{.name = "lock-query",
                .about = "Get browser lock status",
                .path = "/api/env/lock/query",
                .flags = kEnvIdOnlyFlags,
                .rules = kEnvIdRequired,
                .tool = {.title = "Environment lock status",
                         .summary = "Get the lock status of a browser environment",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "timezone-language-list",
                .about = "Get timezone and language list",
                .path = "/api/env/base/list",
                .flags = kOsOnlyFlags,
                .rules = kOsRequired,
                .tool = {.title = "Available time zones and languages",
                         .summary = "List the time zones and languages available for an operating system",
                         .effect = Effect::Reads}},
    // No rules: nothing required, no defaults, a non-object --json-data is sent as given.
    CommandSpec{.name = "clear-cloud-cache",
                .about = "Clear cloud cache",
                .path = "/api/env/cache/cleanCloud",
                .flags = kClearCloudCacheFlags,
                .tool = {.title = "Clear environment cloud data",
                         .summary = "Clear what a browser environment keeps in the cloud: cookies, other data",
                         .effect = Effect::Destroys}},
    CommandSpec{.name = "fingerprint-refresh",
                .about = "Refresh Fingerprint",
                .path = "/api/env/fingerprint/refresh",
                .flags = kFingerprintRefreshFlags,
                .rules = kFingerprintRefreshRules,
                .tool = {.title = "New environment fingerprint",
                         .summary = "Give a browser environment a new fingerprint",
                         .effect = Effect::Changes},
                .one_of = kOneFingerprintTarget},
    CommandSpec{.name = "set-group",
                .about = "Batch set group",
                .after_help = kSetGroupAfterHelp,
                .path = "/api/env/setGroup/batch",
                .flags = kSetGroupFlags,
                .rules = kSetGroupRules,
                .tool = {.title = "Move environments to a group",
                         .summary = "Move browser environments into a group",
                         .effect = Effect::Changes},
                .one_of = kSomeTargetList},
    CommandSpec{.name = "set-proxy",
                .about = "Batch set proxy",
                .after_help = kSetProxyAfterHelp,
                .path = "/api/env/setProxy/batch",
                .flags = kSetProxyFlags,
                .assemble = assemble_set_proxy,
                .tool = {.title = "Set environment proxy",
                         .summary = "Set the proxy of browser environments",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "set-remark",
                .about = "Batch set remark",
                .after_help = kSetRemarkAfterHelp,
                .path = "/api/env/setRemark/batch",
                .flags = kSetRemarkFlags,
                .rules = kSetRemarkRules,
                .tool = {.title = "Set environment remark",
                         .summary = "Set the remark of browser environments",
                         .effect = Effect::Changes},
                .one_of = kSomeTargetList},
    CommandSpec{.name = "mobile-devices",
                .about = "Mobile device models",
                .path = "/api/env/base/mobile/devices",
                .tool = {.title = "Emulated mobile devices",
                         .summary = "List the mobile device models an environment can emulate",
                         .effect = Effect::Reads}},
};

}  // namespace

constinit const CommandSpec kGroup{.name = "env", .about = "Browser environment management", .subcommands = kCommands};

}  // namespace qv::env
