/*
 * Decides which rows of the tool table a server lists and accepts, given its start options. The
 * decision itself is made in hidden_by, which tests the options in a fixed order and returns the
 * first that leaves a tool out. Listing builds on a result of Nothing, while the two wording
 * functions turn the other results into text, one for whoever starts the server and one for the
 * model. check_gating is the start-up pass, whose later checks count on the names already being
 * known. No state is kept between calls: the Gating passed in is all there is.
 */
#include "mcp/gating.hpp"

#include <algorithm>
#include <utility>

#include "mcp/toolsets.hpp"

namespace qv::mcp {

namespace {

bool names(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A group exists here only as the group of some tool, so a name that no row of the table carries
// is unknown. Empty lists pass, since they mean the defaults.
std::optional<Error> check_names(const Gating& gating) {
  const std::vector<Tool>& tools = all_tools();
  for (const std::string& group : gating.groups) {
    const bool known = group == kEveryGroup ||
                       std::any_of(tools.begin(), tools.end(), [&](const Tool& t) { return t.group->name == group; });
    if (!known) return Error{"unknown group '" + group + "' in --groups"};
  }
  for (const std::string& name : gating.tools) {
    if (tool_named(name) == nullptr) return Error{"unknown tool '" + name + "' in --tools"};
  }
  return std::nullopt;
}

// Must run after check_names, because the result of tool_named is dereferenced without a null
// test. Under read_only a named destroyer is no error here: with one reader and one destroyer
// named, the server starts and lists the reader.
std::optional<Error> check_named_destroyers(const Gating& gating) {
  if (gating.allow_destructive || gating.confirm_destructive || gating.read_only) return std::nullopt;
  for (const std::string& name : gating.tools) {
    if (tool_named(name)->command->tool.effect == Effect::Destroys) {
      return Error{
          "tool '" + name +
          "' in --tools deletes or wipes data: it is listed only with --allow-destructive or --confirm-destructive"};
    }
  }
  return std::nullopt;
}

// The option that leaves a tool out, as the server's own command line names it.
std::string option_words(HiddenBy by, const Tool& tool) {
  switch (by) {
    case HiddenBy::ReadOnly: return tool.name + " is left out by --read-only";
    case HiddenBy::Destructive: return tool.name + " is listed only with --allow-destructive or --confirm-destructive";
    case HiddenBy::Groups:
      return tool.name + " is in the group '" + std::string(tool.group->name) + "', not in --groups";
    case HiddenBy::Tools: return tool.name + " is not in --tools";
    case HiddenBy::Nothing: break;
  }
  return tool.name + " is listed";
}

// With nothing listed, hidden_by has a reason other than Nothing for whichever tool the loop
// picks. The loop follows the table, so with several names the tool reported is the first in table
// order, not the first in --tools.
std::optional<Error> check_not_empty(const Gating& gating) {
  if (!listed_tools(gating).empty()) return std::nullopt;
  std::string why = "the options list no tool";
  // The first tool named says why; without names, the groups' first tool does.
  for (const Tool& tool : all_tools()) {
    const bool asked = gating.tools.empty() ? selects_group(gating, tool.group->name) : names(gating.tools, tool.name);
    if (asked) return Error{why + ": " + option_words(hidden_by(gating, tool), tool)};
  }
  return Error{why};
}

std::string group_list(const Gating& gating) {
  std::string out;
  for (const Tool& tool : all_tools()) {
    const std::string name(tool.group->name);
    // The quotes are part of the search: a group 'log' is still added after 'logs', where a bare
    // search would take it for a repeat.
    if (!selects_group(gating, name) || out.find("'" + name + "'") != std::string::npos) continue;
    out += (out.empty() ? "'" : ", '") + name + "'";
  }
  return out;
}

}  // namespace

// The order of the tests picks the reason given. A destroying tool under read_only reports
// ReadOnly even when allow_destructive is set too. A tool outside the chosen groups reports Groups
// even when it is named, so names narrow the groups and never reach beyond them.
HiddenBy hidden_by(const Gating& gating, const Tool& tool) {
  const Effect effect = tool.command->tool.effect;
  if (effect == Effect::Unset) return HiddenBy::Tools;  // a table row without an effect serves nothing
  if (gating.read_only && effect != Effect::Reads) return HiddenBy::ReadOnly;
  if (effect == Effect::Destroys && !gating.allow_destructive && !gating.confirm_destructive) {
    return HiddenBy::Destructive;
  }
  if (!selects_group(gating, tool.group->name)) return HiddenBy::Groups;
  if (!gating.tools.empty() && !names(gating.tools, tool.name)) return HiddenBy::Tools;
  return HiddenBy::Nothing;
}

bool admits(const Gating& gating, const Tool& tool) { return hidden_by(gating, tool) == HiddenBy::Nothing; }

// The pointers aim at elements of the all_tools() table, so they hold only as long as that table
// does.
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

// The first failure wins, from exact to general: a single misspelt name in --tools would also
// leave the list empty, but is reported as an unknown tool.
std::optional<Error> check_gating(const Gating& gating) {
  if (auto failed = check_names(gating)) return failed;
  if (auto failed = check_named_destroyers(gating)) return failed;
  return check_not_empty(gating);
}

// Call it only for a tool that admits() turns down: for an admitted one, Nothing would fall
// through to the sentence about the tools option.
std::string hidden_tool_words(const Gating& gating, const Tool& tool) {
  const std::string head = "The tool " + tool.name + " exists but this server does not offer it: ";
  switch (hidden_by(gating, tool)) {
    case HiddenBy::ReadOnly:
      return head +
             "it was started read-only and offers only tools that read. The user can restart it without "
             "the read-only option to offer this one.";
    case HiddenBy::Destructive:
      return head +
             "it deletes or wipes data, and such tools are offered only when the user starts the server "
             "with the allow-destructive option, or with the confirm-destructive option, which asks the user "
             "before each such call.";
    case HiddenBy::Groups:
      return head + "it offers the tool groups " + group_list(gating) + ". The user can add the group '" +
             std::string(tool.group->name) + "' to the server's groups option (or give it 'all').";
    case HiddenBy::Tools:
    case HiddenBy::Nothing: break;
  }
  return head + "the server offers only the tools named in its tools option. The user can add " + tool.name + " there.";
}

}  // namespace qv::mcp
