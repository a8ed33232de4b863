/*
 * Finds the flags that write a body member and maps each kind of failure to an exit status.
 */
#include "cli/failure.hpp"

#include "cli/command_table.hpp"

namespace qv {

std::vector<const FlagSpec*> BodyFailure::flags_for(const std::string& member) const {
  std::vector<const FlagSpec*> out;
  if (command == nullptr) return out;
  for (const FlagSpec& flag : command->flags) {
    // Several flags may write one member, so a match doesn't end the search.
    if (flag_json_key(flag) == member) out.push_back(&flag);
  }
  return out;
}

ExitStatus exit_status_of(const Failure& failure) {
  if (failure.as<Refusal>() != nullptr) return Exit::refused;
  if (failure.as<Inconsistency>() != nullptr) return Exit::internal_error;
  return Exit::failure;
}

}  // namespace qv
