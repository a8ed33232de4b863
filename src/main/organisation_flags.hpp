#pragma once
// Builders for the flag tables of `group`, `tag`, `proxy` and `schedule`. Their flags are
// long-only with a placeholder of their own; what differs is the kind, the JSON key, the help
// text and whether the key is written when the flag is absent.
#include <string_view>

#include "main/command_table.hpp"

namespace qv::org {

constexpr FlagSpec flag(std::string_view name, std::string_view placeholder, FlagKind kind,
                        std::string_view key) {
  return {.name = name, .placeholder = placeholder, .kind = kind, .json_key = key};
}

constexpr FlagSpec text(std::string_view name, std::string_view placeholder, std::string_view key) {
  return flag(name, placeholder, FlagKind::Text, key);
}
constexpr FlagSpec u8(std::string_view name, std::string_view placeholder, std::string_view key) {
  return flag(name, placeholder, FlagKind::U8, key);
}
constexpr FlagSpec u32(std::string_view name, std::string_view placeholder, std::string_view key) {
  return flag(name, placeholder, FlagKind::U32, key);
}
constexpr FlagSpec u64(std::string_view name, std::string_view placeholder, std::string_view key) {
  return flag(name, placeholder, FlagKind::U64, key);
}
// Booleans show the two accepted words instead of a placeholder name.
constexpr FlagSpec boolean(std::string_view name, std::string_view key) {
  return flag(name, "true|false", FlagKind::Bool, key);
}

// `--ids/-i` of the delete commands: repeated, never split at commas.
constexpr FlagSpec kIdsFlag{.name = "ids", .short_name = 'i', .placeholder = "IDS",
                            .kind = FlagKind::U64List, .json_key = "ids"};

}  // namespace qv::org
