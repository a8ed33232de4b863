#include "qv_mcp/gating.hpp"

#include <algorithm>
#include <utility>

namespace qv::mcp {

namespace {

bool names(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool admits(const Gating& gating, const Tool& tool) {
  const Effect effect = tool.command->effect;
  if (gating.read_only && effect != Effect::Reads) return false;
  if (effect == Effect::Destroys && !gating.allow_destructive && !gating.confirm_destructive) return false;
  if (effect == Effect::Unset) return false;
  if (!gating.groups.empty() && !names(gating.groups, tool.group->name)) return false;
  if (!gating.tools.empty() && !names(gating.tools, tool.name)) return false;
  return true;
}

std::vector<const Tool*> listed_tools(const Gating& gating) {
  std::vector<const Tool*> out;
  for (const Tool& tool : all_tools()) {
    if (admits(gating, tool)) out.push_back(&tool);
  }
  return out;
}

Json tool_list(const Gating& gating) {
  Json list = Json::array();
  for (const Tool* tool : listed_tools(gating)) list.push_back(tool->definition);
  return {{"tools", std::move(list)}};
}

std::optional<Error> check_names(const Gating& gating) {
  const std::vector<Tool>& tools = all_tools();
  for (const std::string& group : gating.groups) {
    const bool known = std::any_of(tools.begin(), tools.end(), [&](const Tool& t) { return t.group->name == group; });
    if (!known) return Error{"unknown group '" + group + "' in --groups"};
  }
  for (const std::string& name : gating.tools) {
    const bool known = std::any_of(tools.begin(), tools.end(), [&](const Tool& t) { return t.name == name; });
    if (!known) return Error{"unknown tool '" + name + "' in --tools"};
  }
  return std::nullopt;
}

}  // namespace qv::mcp
