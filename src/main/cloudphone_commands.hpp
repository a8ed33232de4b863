#pragma once
// The `cloudphone` group is long, so its entries live in two files: the device commands
// (cloudphone_device_commands.cpp) and the file and app commands (cloudphone_app_commands.cpp).
// cloudphone_subcommands() joins them in help order.
#include <span>
#include <string_view>

#include "main/command_table.hpp"

namespace qv {

std::span<const CommandSpec> cloudphone_device_commands();  // list .. reset
std::span<const CommandSpec> cloudphone_app_commands();     // upload .. app-hide-accessibility

// One flag row. No cloudphone flag has a help text except the three that spell it out.
constexpr FlagSpec cloudphone_flag(std::string_view name, std::string_view placeholder, FlagKind kind,
                                   std::string_view key, char short_name = 0) {
  return {.name = name, .short_name = short_name, .placeholder = placeholder, .kind = kind, .json_key = key};
}

}  // namespace qv
