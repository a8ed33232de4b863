#pragma once
// Which tools a server lists and accepts. By default those that read and those that change, of
// the default toolset's groups; those that destroy only when allowed, or when each call asks a
// person first; read-only lists readers only; groups and names narrow. A tool that is not listed
// is not served; a call to it is told which option of the server would list it.
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

struct Gating {
  bool read_only = false;
  bool allow_destructive = false;
  bool confirm_destructive = false;  // destroying tools listed, each call asks a person first
  std::vector<std::string> groups;   // empty: the default toolset (see toolsets.hpp); "all": every group
  std::vector<std::string> tools;    // empty: every tool of the groups
};

// Why a tool is not listed: the first option that leaves it out.
enum class HiddenBy { Nothing, ReadOnly, Destructive, Groups, Tools };

HiddenBy hidden_by(const Gating& gating, const Tool& tool);

bool admits(const Gating& gating, const Tool& tool);

// The admitted tools in table order.
std::vector<const Tool*> listed_tools(const Gating& gating);

// {"tools":[...]}: the admitted tools' definitions, as tools/list and --print-tools show them.
Json tool_list(const Gating& gating);

// A mistake in the server's configuration, reported at start rather than served as a shorter
// list: a group or tool name that names nothing, a destroying tool named without
// --allow-destructive, options that leave no tool at all.
[[nodiscard]] std::optional<Error> check_gating(const Gating& gating);

// The answer to a call of a tool the gating hides, for the model (who relays it to the user):
// what the tool does that keeps it out, and which server option lists it.
std::string hidden_tool_words(const Gating& gating, const Tool& tool);

}  // namespace qv::mcp
