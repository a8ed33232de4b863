/*
 * Traces a body member back to the command's flags that write it.
 */
#include "cli/build_failure.hpp"

#include "cli/command_table.hpp"

namespace qv {

std::vector<const FlagSpec*> BodyFailure::flags_for(const std::string& member) const {
  std::vector<const FlagSpec*> out;
  if (command == nullptr) return out;
  for (const FlagSpec& flag : command->flags) {
    // A flag "env-id" without a key of its own matches "envId".
    if (flag_json_key(flag) == member) out.push_back(&flag);
  }
  return out;
}

}  // namespace qv
