#include "commands/run_options.hpp"

#include <algorithm>
#include <cstddef>

#include "commands/command_tree.hpp"

namespace qv {

Cli run_options(std::span<const std::optional<Json>> option_values) {
  const std::span<const FlagSpec> rows = global_options();
  Cli cli;
  for (std::size_t g = 0; g < std::min(rows.size(), option_values.size()); ++g) {
    if (option_values[g] && rows[g].store != nullptr) rows[g].store(cli, *option_values[g]);
  }
  return cli;
}

}  // namespace qv
