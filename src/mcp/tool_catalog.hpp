#pragma once
// One tool per command of the table, generated: name, description, input schema and hints.
// The refused commands and login (credentials never pass through the model) have none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_table.hpp"

namespace qv::mcp {

struct Tool {
  std::string name;            // "env_start", "cloudphone_update_adb", "status"
  const CommandSpec* group;    // the top-level command ("env"; "status" for itself)
  const CommandSpec* command;  // the subcommand, or the top-level command itself
  Json definition;             // as tools/list shows it
};

// Every tool, in the table's order.
const std::vector<Tool>& all_tools();

// The tool of that name, listed or not; nothing when the table has none.
const Tool* tool_named(std::string_view name);

// The largest integer a double, and so every JSON client, holds exactly: the bound published for
// integers, and past which an identifier given as a number may have been rounded on its way.
inline constexpr std::uint64_t kLargestExactNumber = (std::uint64_t{1} << 53) - 1;

// The pattern of an identifier published as a string of digits (at most 2^64 - 1).
inline constexpr std::string_view kDigitsPattern = "^[0-9]{1,20}$";

// The schema of a command's arguments: one property per body member a flag writes (or the row
// lists as a member of its body), typed from the flag's kind; `required` where a rule or the row
// requires a member; other members allowed.
Json input_schema(const CommandSpec& command);

// The row that publishes `member` in the command's schema: the first flag (or listed body
// member) writing that key. Nothing for a member no row publishes on its own (`proxy`).
const FlagSpec* member_flag(const CommandSpec& command, std::string_view member);

// The four hints, all explicit, from what the command does to the data.
Json tool_annotations(Effect effect);

}  // namespace qv::mcp
