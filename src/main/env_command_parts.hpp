#pragma once
// The `env` group lists its 27 subcommands in env_commands.cpp. The commands on running
// browsers are defined there; the others live beside their flag tables and rules:
//   env_profile_commands.cpp  list, create-*, update, delete, info, the catalogues, lock-query,
//                             clear-cloud-cache, fingerprint-refresh, mobile-devices
//   env_batch_commands.cpp    set-group, set-proxy, set-remark
#include <string_view>

#include "main/command_table.hpp"

namespace qv::env_parts {

// The identifier flags shared across the group, without help text. `--sn` is accepted for
// --unique-id only by start, close, status and clear-cache.
inline constexpr FlagSpec kIdFlag{.name = "id", .placeholder = "ID", .json_key = "id"};
inline constexpr FlagSpec kEnvIdFlag{.name = "env-id", .placeholder = "ENV_ID", .json_key = "envId"};
inline constexpr FlagSpec kUniqueIdFlag{.name = "unique-id", .placeholder = "UNIQUE_ID", .json_key = "uniqueId"};
inline constexpr FlagSpec kUniqueIdSnFlag{.name = "unique-id", .placeholder = "UNIQUE_ID",
                                          .json_key = "uniqueId", .hidden_alias = "sn"};

constexpr FlagSpec flag_of(FlagKind kind, std::string_view name, std::string_view placeholder,
                           std::string_view help, std::string_view key) {
  return {.name = name, .placeholder = placeholder, .kind = kind, .help = help, .json_key = key};
}

constexpr FlagSpec text_flag(std::string_view name, std::string_view placeholder, std::string_view help,
                             std::string_view key) {
  return flag_of(FlagKind::Text, name, placeholder, help, key);
}

constexpr FlagSpec bool_flag(std::string_view name, std::string_view placeholder, std::string_view help,
                             std::string_view key) {
  return flag_of(FlagKind::Bool, name, placeholder, help, key);
}

// Profile commands (env_profile_commands.cpp).
extern const CommandSpec kList;
extern const CommandSpec kCreateQuick;
extern const CommandSpec kCreateAdvanced;
extern const CommandSpec kUpdate;
extern const CommandSpec kDelete;
extern const CommandSpec kInfo;
extern const CommandSpec kUaVersions;
extern const CommandSpec kUaGet;
extern const CommandSpec kResolutionList;
extern const CommandSpec kPlatformList;
extern const CommandSpec kLockQuery;
extern const CommandSpec kTimezoneLanguageList;
extern const CommandSpec kClearCloudCache;
extern const CommandSpec kFingerprintRefresh;
extern const CommandSpec kMobileDevices;

// Batch setters (env_batch_commands.cpp).
extern const CommandSpec kSetGroup;
extern const CommandSpec kSetProxy;
extern const CommandSpec kSetRemark;

}  // namespace qv::env_parts
