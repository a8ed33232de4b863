// `env` profile commands: listing, creating, changing and deleting profiles, one profile's
// details and lock state, its fingerprint and cloud cache, and the catalogues profile creation needs.
#include <array>

#include "main/env_command_parts.hpp"
#include "main/proxy_args.hpp"
#include "main/payload.hpp"

namespace qv::env_parts {

namespace {

constexpr std::string_view kOsHelp = "Operating system type. 1=Windows, 2=macOS, 3=Android, 4=iOS";
constexpr std::string_view kBrowserTypeHelp = "Browser type. 1=Chrome, 2=Firefox";

constexpr FlagSpec kOsFlag = flag_of(FlagKind::U32, "os", "OS", kOsHelp, "os");
constexpr FlagSpec kBrowserTypeIdFlag =
    flag_of(FlagKind::U32, "browser-type-id", "BROWSER_TYPE_ID", kBrowserTypeHelp, "browserTypeId");
constexpr FlagSpec kOperatorSystemIdFlag =
    flag_of(FlagKind::U32, "operator-system-id", "OPERATOR_SYSTEM_ID", kOsHelp, "operatorSystemId");

constexpr std::array kListFlags = {
    text_flag("env-name", "ENV_NAME", "", "envName"),
    flag_of(FlagKind::U64, "group-id", "GROUP_ID", "", "groupId"),
    kEnvIdFlag,
    flag_of(FlagKind::U32, "page-no", "PAGE_NO", "", "pageNo"),
    flag_of(FlagKind::U32, "page-size", "PAGE_SIZE", "", "pageSize"),
};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

// The proxy flags follow the command's own four.
constexpr auto kCreateQuickFlags = with_proxy_flags(std::array{
    kBrowserTypeIdFlag,
    kOperatorSystemIdFlag,
    // The range is the API's to enforce: 0 and 51 are sent as given.
    flag_of(FlagKind::U32, "quantity", "QUANTITY", "Number of environments to create. Range: 1-50", "quantity"),
    flag_of(FlagKind::U64, "group-id", "GROUP_ID", "Environment group ID", "groupId"),
});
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
    FlagSpec{.name = "env-ids", .short_name = 'i', .placeholder = "ENV_IDS", .kind = FlagKind::TextList,
             .json_key = "envIds"},
    bool_flag("remove-env-data", "REMOVE_ENV_DATA", "", "removeEnvData"),
};
// uniqueIds is no alternative here.
constexpr std::array kDeleteRules = {require_non_empty_array_rule(
    "envIds", "env delete requires `envIds`; pass --env-ids/-i or include it in --json-data")};

constexpr std::array kEnvIdOnlyFlags = {kEnvIdFlag};
constexpr std::array kInfoRules = {
    require_present_rule("envId", "env info requires `envId`; pass --env-id or include it in --json-data")};
constexpr std::array kLockQueryRules = {
    require_present_rule("envId", "env lock-query requires `envId`; pass --env-id or include it in --json-data")};

constexpr std::array kUaGetFlags = {
    kOsFlag,
    text_flag("os-version", "OS_VERSION", "OS version, for example: Windows 11, macOS 14", "osVersion"),
    flag_of(FlagKind::U32, "vendor", "VENDOR", kBrowserTypeHelp, "vendor"),
};
constexpr std::array kUaGetRules = {
    require_present_rule("os", "env ua-get requires `os`; pass --os or include it in --json-data")};

constexpr std::array kResolutionListFlags = {
    kOsFlag,
    text_flag("ua", "UA", "User-Agent string used to filter matching resolutions", "ua"),
};
constexpr std::array kResolutionListRules = {
    require_present_rule("os", "env resolution-list requires `os`; pass --os or include it in --json-data")};

constexpr std::array kOsOnlyFlags = {kOsFlag};
constexpr std::array kTimezoneLanguageListRules = {require_present_rule(
    "os", "env timezone-language-list requires `os`; pass --os or include it in --json-data")};

constexpr std::array kClearCloudCacheFlags = {
    bool_flag("cookie", "COOKIE", "", "cookie"),
    kEnvIdFlag,
    kUniqueIdFlag,
    bool_flag("others", "OTHERS", "", "others"),
};

constexpr std::array kFingerprintRefreshFlags = {
    with_help(kEnvIdFlag, "Environment ID"),
    with_help(kUniqueIdFlag, "Environment serial number"),
    flag_of(FlagKind::U32, "ua-version", "UA_VERSION", "Target browser UA version", "uaVersion"),
    kBrowserTypeIdFlag,
    kOperatorSystemIdFlag,
    FlagSpec{.name = "advanced-setting", .placeholder = "ADVANCED_SETTING", .kind = FlagKind::Checked,
             .help = "Advanced fingerprint settings JSON object", .json_key = "advancedSetting",
             .written = Written::ByRule, .check = parse_json_object_arg},
};

// Exactly one of envId and uniqueId, judged on the assembled body, so --json-data counts like
// a flag. "" is a target; null is none and stays in the body.
std::optional<Error> require_one_fingerprint_target(const BuildContext&, Json& body) {
  const auto given = [&](const char* key) { return body.contains(key) && !body[key].is_null(); };
  const bool env_id = given("envId");
  const bool unique_id = given("uniqueId");
  if (env_id && unique_id) {
    return Error{"env fingerprint-refresh accepts exactly one of `envId` or `uniqueId`; do not pass both"};
  }
  if (!env_id && !unique_id) {
    return Error{"env fingerprint-refresh requires exactly one of `envId` or `uniqueId`; "
                 "pass --env-id/--unique-id or include it in --json-data"};
  }
  return std::nullopt;
}

constexpr std::array kFingerprintRefreshRules = {
    custom_rule(require_one_fingerprint_target),
    merge_flag_rule("advancedSetting", "advanced-setting"),
};

}  // namespace

constinit const CommandSpec kList{.name = "list", .variant = "List", .about = "Get a list of browser profiles",
                                  .flags = kListFlags, .rules = kListRules};
constinit const CommandSpec kCreateQuick{.name = "create-quick", .variant = "CreateQuick",
                                         .about = "Quick create browser profile", .flags = kCreateQuickFlags,
                                         .rules = kCreateQuickRules};
constinit const CommandSpec kCreateAdvanced{.name = "create-advanced", .variant = "CreateAdvanced",
                                            .about = "Advanced create browser profile (JSON body only)",
                                            .after_help = kCreateAdvancedAfterHelp};
constinit const CommandSpec kUpdate{.name = "update", .variant = "Update",
                                    .about = "Modify browser profile (JSON body only)",
                                    .after_help = kUpdateAfterHelp};
constinit const CommandSpec kDelete{.name = "delete", .variant = "Delete", .about = "Delete browser profile",
                                    .flags = kDeleteFlags, .rules = kDeleteRules};
constinit const CommandSpec kInfo{.name = "info", .variant = "Info", .about = "Get browser profile details",
                                  .flags = kEnvIdOnlyFlags, .rules = kInfoRules};
constinit const CommandSpec kUaVersions{.name = "ua-versions", .variant = "UaVersions",
                                        .about = "Get browser core versions"};
constinit const CommandSpec kUaGet{.name = "ua-get", .variant = "UaGet", .about = "Get browser UA",
                                   .flags = kUaGetFlags, .rules = kUaGetRules};
constinit const CommandSpec kResolutionList{.name = "resolution-list", .variant = "ResolutionList",
                                            .about = "Get available resolutions", .flags = kResolutionListFlags,
                                            .rules = kResolutionListRules};
constinit const CommandSpec kPlatformList{.name = "platform-list", .variant = "PlatformList",
                                          .about = "Get available platforms"};
constinit const CommandSpec kLockQuery{.name = "lock-query", .variant = "LockQuery", .about = "Get browser lock status",
                                       .flags = kEnvIdOnlyFlags, .rules = kLockQueryRules};
constinit const CommandSpec kTimezoneLanguageList{.name = "timezone-language-list", .variant = "TimezoneLanguageList",
                                                  .about = "Get timezone and language list", .flags = kOsOnlyFlags,
                                                  .rules = kTimezoneLanguageListRules};
// No rules: nothing required, no defaults, a non-object --json-data is sent as given.
constinit const CommandSpec kClearCloudCache{.name = "clear-cloud-cache", .variant = "ClearCloudCache",
                                             .about = "Clear cloud cache", .flags = kClearCloudCacheFlags};
constinit const CommandSpec kFingerprintRefresh{.name = "fingerprint-refresh", .variant = "FingerprintRefresh",
                                                .about = "Refresh Fingerprint", .flags = kFingerprintRefreshFlags,
                                                .rules = kFingerprintRefreshRules};
constinit const CommandSpec kMobileDevices{.name = "mobile-devices", .variant = "MobileDevices",
                                           .about = "Mobile device models"};

}  // namespace qv::env_parts
