// `env`: browser environments. The subcommands in help order, each one table entry.
#include <array>

#include "main/command_groups.hpp"

namespace qv {

namespace {

// The common identifier flags. `--sn` is accepted for --unique-id only where listed.
constexpr FlagSpec kIdFlag{.name = "id", .placeholder = "ID", .json_key = "id"};
constexpr FlagSpec kEnvIdFlag{.name = "env-id", .placeholder = "ENV_ID", .json_key = "envId"};
constexpr FlagSpec kUniqueIdSnFlag{.name = "unique-id", .placeholder = "UNIQUE_ID",
                                   .json_key = "uniqueId", .hidden_alias = "sn"};

constexpr FlagSpec with_help(FlagSpec flag, std::string_view help) {
  flag.help = help;
  return flag;
}

constexpr FlagSpec bool_flag(std::string_view name, std::string_view placeholder,
                             std::string_view help, std::string_view key) {
  return {.name = name, .placeholder = placeholder, .kind = FlagKind::Bool, .help = help,
          .json_key = key};
}

constexpr FlagSpec text_flag(std::string_view name, std::string_view placeholder,
                             std::string_view help, std::string_view key) {
  return {.name = name, .placeholder = placeholder, .help = help, .json_key = key};
}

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

constexpr std::array kEnvCommands = {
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
};

}  // namespace

std::span<const CommandSpec> env_subcommands() { return kEnvCommands; }

}  // namespace qv
