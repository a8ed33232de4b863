/*
 * Decides whether a command group's tools are listed: named groups settle it alone, otherwise
 * named tools open every group, and only then do the defaults apply.
 */
#include "mcp/toolsets.hpp"

#include <algorithm>

namespace qv::mcp {

bool selects_group(const Gating& gating, std::string_view group) {
  const auto named = [&](std::string_view name) { return name == kEveryGroup || name == group; };
  if (!gating.groups.empty()) return std::any_of(gating.groups.begin(), gating.groups.end(), named);
  if (!gating.tools.empty()) return true;
  return std::find(kDefaultGroups.begin(), kDefaultGroups.end(), group) != kDefaultGroups.end();
}

}  // namespace qv::mcp
