// The generated tool list read as a model and its client read it: every tool and argument
// described without command-line words, required members and choices named in the description,
// no schema feature popular clients reject, names that fit a client's prefix, numbers a double
// holds, one type per member; and the default list short enough to be kept whole.
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/gating.hpp"
#include "mcp/tool_catalog.hpp"

namespace mcptest::tool_lint_test {
namespace {

using qv::Json;

// The longest prefix a popular client puts before a tool name it hands its model, which allows
// 64 characters in all.
const std::string kClientPrefix = "mcp__qv-mcp__";

constexpr std::uint64_t kLargestExactDouble = (std::uint64_t{1} << 53) - 1;

std::vector<const qv::mcp::Tool*> every_tool() {
  qv::mcp::Gating all;
  all.allow_destructive = true;
  all.groups = {"all"};
  return qv::mcp::listed_tools(all);
}

// Words a model cannot act on: the command line's.
bool speaks_command_line(const std::string& text) {
  static const std::regex words(R"(--|qv-cli|json-data|\bflags?\b|\bCLI\b|maps to)", std::regex::icase);
  return std::regex_search(text, words);
}

// Visits every schema in a property tree with its path.
template <typename Visit>
void each_schema(const Json& schema, const std::string& path, const Visit& visit) {
  visit(schema, path);
  if (const auto props = schema.find("properties"); props != schema.end()) {
    for (auto it = props->begin(); it != props->end(); ++it) each_schema(it.value(), path + "." + it.key(), visit);
  }
  if (const auto items = schema.find("items"); items != schema.end()) each_schema(*items, path + "[]", visit);
}

TEST(McpToolLint, EveryToolReadsWellToAModel) {
  const std::vector<const qv::mcp::Tool*> tools = every_tool();
  ASSERT_FALSE(tools.empty());
  for (const qv::mcp::Tool* tool : tools) {
    SCOPED_TRACE(tool->name);
    const Json& definition = tool->definition;
    const std::string description = definition["description"];
    EXPECT_LE(kClientPrefix.size() + tool->name.size(), 64u);
    EXPECT_FALSE(speaks_command_line(description)) << description;
    EXPECT_TRUE(description.ends_with(".")) << description;
    // A sentence of its own before the rules: more than two words.
    EXPECT_GE(std::count(description.begin(), description.begin() + description.find('.'), ' '), 2) << description;

    const Json& schema = definition["inputSchema"];
    EXPECT_EQ(schema["type"], "object");
    for (const Json& required : schema.value("required", Json::array())) {
      EXPECT_NE(description.find("`" + required.get<std::string>() + "`"), std::string::npos)
          << "names no required " << required;
      EXPECT_TRUE(schema["properties"].contains(required)) << required;
    }
    for (const std::string_view member : tool->command->one_of.members) {
      EXPECT_NE(description.find("`" + std::string(member) + "`"), std::string::npos) << "names no choice " << member;
      EXPECT_TRUE(schema["properties"].contains(member)) << member;
    }
    each_schema(schema, "", [&](const Json& at, const std::string& path) {
      SCOPED_TRACE(path);
      for (const char* rejected : {"oneOf", "anyOf", "allOf", "$ref", "$defs", "additionalProperties", "format"}) {
        EXPECT_FALSE(at.contains(rejected)) << rejected;
      }
      if (path.empty() || path.ends_with("[]")) return;  // the root and list items are described by their owner
      EXPECT_TRUE(at.contains("type"));
      const std::string text = at.value("description", "");
      EXPECT_FALSE(text.empty());
      EXPECT_FALSE(speaks_command_line(text)) << text;
    });
    each_schema(schema, "", [&](const Json& at, const std::string& path) {
      if (at.value("type", "") != "integer") return;
      EXPECT_LE(at["maximum"].get<std::uint64_t>(), kLargestExactDouble) << path;
      if (path.ends_with("Port")) {
        EXPECT_EQ(at["maximum"], 65535) << path;
      }
    });
  }
}

// A person picks a tool from a client's list by its title: every tool has one, a few plain words
// of its own (two tools with one title could not be told apart), not the name again.
TEST(McpToolLint, EveryToolHasATitleOfItsOwn) {
  std::map<std::string, std::string> first_with;  // title -> the tool that has it
  for (const qv::mcp::Tool* tool : every_tool()) {
    SCOPED_TRACE(tool->name);
    ASSERT_TRUE(tool->definition.contains("title"));
    const std::string title = tool->definition["title"];
    EXPECT_FALSE(title.empty());
    EXPECT_LE(title.size(), 40u) << title;
    EXPECT_NE(title, tool->name);
    EXPECT_FALSE(title.ends_with(".")) << title;
    EXPECT_FALSE(speaks_command_line(title)) << title;
    const auto [at, fresh] = first_with.emplace(title, tool->name);
    EXPECT_TRUE(fresh) << title << " is also " << at->second << "'s title";
  }
}

// A member means one thing across the tools, so it has one type; identifiers are strings of
// digits wherever they are 64-bit numbers. Two members hold a list where the API takes one
// under the same name: cloudphone_edit's `id` and app_hide_accessibility's `packageName`.
TEST(McpToolLint, AMemberHasOneTypeInEveryTool) {
  const std::set<std::pair<std::string, std::string>> lists = {{"cloudphone_edit", "id"},
                                                               {"cloudphone_app_hide_accessibility", "packageName"}};
  std::map<std::string, std::pair<std::string, std::string>> seen;  // member -> (type, first tool)
  for (const qv::mcp::Tool* tool : every_tool()) {
    const Json& properties = tool->definition["inputSchema"].value("properties", Json::object());
    for (auto it = properties.begin(); it != properties.end(); ++it) {
      if (lists.contains({tool->name, it.key()})) continue;
      const std::string type = it.value().value("type", "") + (it.value().contains("pattern") ? " of digits" : "");
      const std::string plain = type == "string of digits" ? "string" : type;
      const auto [at, fresh] = seen.emplace(it.key(), std::make_pair(plain, tool->name));
      if (!fresh) {
        EXPECT_EQ(plain, at->second.first) << it.key() << " in " << tool->name << " and " << at->second.second;
      }
    }
  }
}

// A cut answer names the members that ask for less as their rows mark them: a listing (a tool
// named *_list) has each member marked as one of its pages or filters, and no other tool offers
// a filter, so a shared flag marked a filter where it is defined leaks into no other command.
TEST(McpToolLint, AListingsMembersPageOrFilterIt) {
  for (const qv::mcp::Tool* tool : every_tool()) {
    SCOPED_TRACE(tool->name);
    const bool listing = tool->name.ends_with("_list");
    const Json& properties = tool->definition["inputSchema"].value("properties", Json::object());
    for (auto it = properties.begin(); it != properties.end(); ++it) {
      const qv::FlagSpec* flag = qv::mcp::member_flag(*tool->command, it.key());
      if (flag == nullptr) {
        EXPECT_EQ(it.key(), "proxy") << "the one member no row publishes on its own";
        EXPECT_FALSE(listing);
        continue;
      }
      if (listing) {
        EXPECT_TRUE(qv::value_is(*flag, qv::ValueIs::page) || qv::value_is(*flag, qv::ValueIs::filter)) << it.key();
      } else {
        EXPECT_FALSE(qv::value_is(*flag, qv::ValueIs::filter)) << it.key();
      }
    }
  }
}

// Every tool is reachable through some group, and the default list is kept whole by a client
// that passes only the first 40 tools to its model.
TEST(McpToolLint, TheDefaultListIsShortAndEveryGroupReachable) {
  EXPECT_LE(qv::mcp::listed_tools({}).size(), 40u);
  qv::mcp::Gating destructive;
  destructive.allow_destructive = true;
  EXPECT_LE(qv::mcp::listed_tools(destructive).size(), 40u);

  std::set<std::string> reached;
  for (const qv::mcp::Tool& tool : qv::mcp::all_tools()) {
    qv::mcp::Gating one_group;
    one_group.allow_destructive = true;
    one_group.groups = {std::string(tool.group->name)};
    for (const qv::mcp::Tool* listed : qv::mcp::listed_tools(one_group)) reached.insert(listed->name);
  }
  EXPECT_EQ(reached.size(), qv::mcp::all_tools().size());
  EXPECT_EQ(every_tool().size(), qv::mcp::all_tools().size());
}

}  // namespace
}  // namespace mcptest::tool_lint_test
