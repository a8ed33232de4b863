// `schedule`: the subcommands in help order, each one table entry.
#include <span>

#include "main/command_groups.hpp"

namespace qv {

std::span<const CommandSpec> schedule_subcommands() { return {}; }

}  // namespace qv
