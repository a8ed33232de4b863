#pragma once
// Each top-level command is defined in its own file; the tree gathers them here.
#include <span>

#include "main/command_table.hpp"

namespace qv {

const CommandSpec& status_command();
const CommandSpec& login_command();
std::span<const CommandSpec> env_subcommands();
std::span<const CommandSpec> cloudphone_subcommands();
std::span<const CommandSpec> group_subcommands();
std::span<const CommandSpec> tag_subcommands();
std::span<const CommandSpec> proxy_subcommands();
std::span<const CommandSpec> schedule_subcommands();

}  // namespace qv
