// `env`: browser environments. The subcommands in help order, each one table entry; the
// commands on running browsers are defined here, the others in the files env_command_parts.hpp names.
#include <array>

#include "main/command_groups.hpp"
#include "main/env_command_parts.hpp"

namespace qv {

using namespace env_parts;

namespace {

constexpr std::array kIdentifierFlags = {kIdFlag, kEnvIdFlag, kUniqueIdSnFlag};

constexpr std::array kStartFlags = {
    with_help(kIdFlag, "Profile ID (maps to id)"),
    with_help(kEnvIdFlag, "Environment ID (maps to envId)"),
    with_help(kUniqueIdSnFlag, "Serial Number (maps to sn / uniqueId)"),
    // One string, never split into words.
    text_flag("args", "ARGS", "Extra args for starting", "args"),
    text_flag("encrypt-key", "ENCRYPT_KEY", "Encryption key for end-to-end encrypted environments",
              "encryptKey"),
    bool_flag("is-headless", "true|false", "Start in headless mode", "isHeadless"),
    bool_flag("cdp-evasion", "true|false", "Enable CDP fingerprint evasion", "cdpEvasion"),
};

constexpr std::array kClearCacheFlags = {
    kIdFlag,
    kEnvIdFlag,
    kUniqueIdSnFlag,
    bool_flag("remove-env-data", "REMOVE_ENV_DATA", "Hard delete environment data as well",
              "removeEnvData"),
    bool_flag("local-storage", "LOCAL_STORAGE", "Clear localStorage", "localStorage"),
    bool_flag("indexed-db", "INDEXED_DB", "Clear indexedDB", "indexedDB"),
    bool_flag("cookie", "COOKIE", "Clear cookie", "cookie"),
    bool_flag("extension", "EXTENSION", "Clear extension", "extension"),
    bool_flag("extension-file", "EXTENSION_FILE", "Clear extension files", "extensionFile"),
};

// Every cache kind is cleared unless the user sends false for it.
constexpr std::array kClearCacheRules = {
    default_true_rule("localStorage"), default_true_rule("indexedDB"), default_true_rule("cookie"),
    default_true_rule("extension"),    default_true_rule("extensionFile"),
};

}  // namespace

std::span<const CommandSpec> env_subcommands() {
  // Made on first use: the entries of the other files are copied in.
  static const std::array kEnvCommands = {
    CommandSpec{.name = "start", .variant = "Start",
                .about = "Start browser environment (by ID, EnvID, or SN)", .flags = kStartFlags},
    CommandSpec{.name = "close", .variant = "Close", .about = "Close browser environment",
                .flags = kIdentifierFlags},
    CommandSpec{.name = "status", .variant = "Status", .about = "Get status of browser environment",
                .flags = kIdentifierFlags},
    CommandSpec{.name = "close-all", .variant = "CloseAll", .about = "Close all active environments"},
    CommandSpec{.name = "clear-cache", .variant = "ClearCache", .about = "Clear local environment cache",
                .flags = kClearCacheFlags, .rules = kClearCacheRules},
    CommandSpec{.name = "screens", .variant = "Screens", .about = "Get all screen info"},
    CommandSpec{.name = "arrange", .variant = "Arrange", .about = "Arrange active windows"},
    CommandSpec{.name = "processes", .variant = "Processes",
                .about = "Get process IDs for all active environments"},
    CommandSpec{.name = "debug-info", .variant = "DebugInfo", .about = "Get all debug info"},
    kList,
    kCreateQuick,
    kCreateAdvanced,
    kUpdate,
    kDelete,
    kInfo,
    kUaVersions,
    kUaGet,
    kResolutionList,
    kPlatformList,
    kLockQuery,
    kTimezoneLanguageList,
    kClearCloudCache,
    kFingerprintRefresh,
    kSetGroup,
    kSetProxy,
    kSetRemark,
    kMobileDevices,
  };
  return kEnvCommands;
}

}  // namespace qv
