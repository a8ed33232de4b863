// `cloudphone`: the subcommands in help order, the device commands first, then the file and
// app commands.
#include <span>
#include <vector>

#include "main/cloudphone_commands.hpp"
#include "main/command_groups.hpp"

namespace qv {

std::span<const CommandSpec> cloudphone_subcommands() {
  static const std::vector<CommandSpec> all = [] {
    std::vector<CommandSpec> joined(cloudphone_device_commands().begin(), cloudphone_device_commands().end());
    joined.insert(joined.end(), cloudphone_app_commands().begin(), cloudphone_app_commands().end());
    return joined;
  }();
  return all;
}

}  // namespace qv
