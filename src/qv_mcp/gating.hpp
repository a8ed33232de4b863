#pragma once
// Which tools a server lists and accepts. By default those that read and those that change;
// those that destroy only when allowed or when each call asks a person; read-only lists readers only; groups and names narrow.
// A tool that is not listed does not exist for the client.
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "qv_mcp/tool_catalog.hpp"

namespace qv::mcp {

struct Gating {
  bool read_only = false;
  bool allow_destructive = false;
  bool confirm_destructive = false;  // destroying tools listed, each call asks a person first
  std::vector<std::string> groups;  // empty: every group
  std::vector<std::string> tools;   // empty: every tool
};

bool admits(const Gating& gating, const Tool& tool);

// The admitted tools in table order.
std::vector<const Tool*> listed_tools(const Gating& gating);

// {"tools":[...]}: the admitted tools' definitions, as tools/list and --print-tools show them.
Json tool_list(const Gating& gating);

// Group and tool names that name nothing: a mistake in the server's configuration, reported
// at start rather than silently listing fewer tools.
std::optional<Error> check_names(const Gating& gating);

}  // namespace qv::mcp
