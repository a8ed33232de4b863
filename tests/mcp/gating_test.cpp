// Which tools each gating lists, the server's own command line, and the size of the default list.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_child.hpp"
#include "support/process.hpp"

namespace mcptest::gating_test {
namespace {

std::vector<Json> printed(const std::vector<std::string>& gating) {
  std::vector<std::string> argv{"qv-mcp", "--print-tools"};
  argv.insert(argv.end(), gating.begin(), gating.end());
  const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv);
  EXPECT_EQ(r.exit_code, 0) << r.describe();
  return Json::parse(r.out)["tools"].get<std::vector<Json>>();
}

bool has(const std::vector<Json>& tools, const std::string& name) {
  return std::any_of(tools.begin(), tools.end(), [&](const Json& t) { return t["name"] == name; });
}

TEST(McpGating, EachGatingListsItsTools) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<bool(const Json& tool)> every;  // holds for each listed tool
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const auto hint = [](const char* name) { return [name](const Json& t) { return t["annotations"][name] == true; }; };
  const auto no_destroyer = [](const Json& t) { return t["annotations"]["destructiveHint"] == false; };
  const auto in_groups = [](const Json& t) {
    const std::string name = t["name"];
    return name.starts_with("env_") || name.starts_with("tag_");
  };
  const std::vector<Case> cases = {
      {"default", {}, no_destroyer, {"status", "env_start", "env_list", "tag_create", "schedule_cancel"},
       {"env_delete", "env_clear_cache", "cloudphone_exe_command", "login", "cloudphone_upload"}},
      {"read-only", {"--read-only"}, hint("readOnlyHint"), {"status", "env_list", "cloudphone_info"},
       {"env_start", "tag_create", "env_delete"}},
      {"destructive", {"--allow-destructive"}, [](const Json&) { return true; },
       {"env_delete", "env_clear_cache", "cloudphone_reset", "cloudphone_exe_command", "tag_delete", "env_start"},
       {"login", "cloudphone_upload", "cloudphone_install_app"}},
      {"groups", {"--groups", "env,tag"}, in_groups, {"env_start", "tag_list"}, {"status", "group_list", "tag_delete"}},
      {"groups read-only", {"--groups=tag", "--read-only"}, hint("readOnlyHint"), {"tag_list"}, {"tag_create"}},
      {"tools", {"--tools", "env_list,status"}, [](const Json& t) { return t["name"] == "env_list" || t["name"] == "status"; },
       {"env_list", "status"}, {"env_start"}},
      // A destroying tool named alone is still gated.
      {"tools gated", {"--tools", "env_delete,env_list"}, no_destroyer, {"env_list"}, {"env_delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Json> tools = printed(c.args);
    for (const Json& tool : tools) EXPECT_TRUE(c.every(tool)) << tool["name"];
    for (const std::string& name : c.present) EXPECT_TRUE(has(tools, name)) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(has(tools, name)) << name;
  }
}

TEST(McpGating, TheDefaultListStaysWithin48KB) {
  const Json list = {{"tools", printed({})}};
  EXPECT_LE(list.dump().size(), 48u * 1024);
}

TEST(McpGating, AToolThatIsNotListedIsUnknown) {
  const Transcript t = run_lines({call(1, "env_start").dump()}, {"--read-only"});
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0]["error"]["code"], -32602);
}

TEST(McpOptions, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_has;
    std::string err_has;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: qv-mcp [OPTIONS]", ""},
      {{"-V"}, 0, "qv-mcp 0.1.0\n", ""},
      {{"--groups", "env,nosuch"}, 2, "", "error: unknown group 'nosuch' in --groups"},
      {{"--tools", "env_nope"}, 2, "", "error: unknown tool 'env_nope' in --tools"},
      {{"--read-only", "--allow-destructive"}, 2, "", "cannot be used with"},
      {{"--port", "70000"}, 2, "", "invalid value '70000' for '--port'"},
      {{"--groups"}, 2, "", "a value is required for '--groups'"},
      {{"--read-only=yes"}, 2, "", "unexpected value"},
      {{"--bogus"}, 2, "", "unexpected argument '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv{"qv-mcp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    if (c.exit_code != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
}  // namespace mcptest::gating_test
