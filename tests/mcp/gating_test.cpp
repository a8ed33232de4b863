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

// Starts the server binary as a child process and checks how its options decide the tools it
// lists, the calls it accepts and the text it prints. Two paths lead in: command-line runs through
// run_process give exit code, stdout and stderr, while run_lines feeds JSON-RPC calls to a server
// and collects its messages. Listing tests parse the JSON that --print-tools writes and search it
// by tool name. Most tests are tables whose rows each start a process of their own, so rows share
// no server state and can be added or reordered freely.
std::vector<Json> printed(const std::vector<std::string>& gating) {
  std::vector<std::string> argv{"qv-mcp", "--print-tools"};
  argv.insert(argv.end(), gating.begin(), gating.end());
  const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv);
  EXPECT_EQ(r.exit_code, 0) << r.describe();
  return Json::parse(r.out)["tools"].get<std::vector<Json>>();
}

// Matches the whole name, so a tool whose name merely begins with the one asked for does not
// count.
bool has(const std::vector<Json>& tools, const std::string& name) {
  return std::any_of(tools.begin(), tools.end(), [&](const Json& t) { return t["name"] == name; });
}

// Each row is checked from three sides: a predicate over the whole list, names that must be there
// and names that must not. The predicate alone would pass on an empty list, which is why each row
// also has entries in present.
TEST(McpGating, EachGatingListsItsTools) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<bool(const Json& tool)> every;  // holds for each listed tool
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The inner lambda outlives the call to hint, so it captures the name pointer by value; the
  // string literals passed in last for the whole program.
  const auto hint = [](const char* name) { return [name](const Json& t) { return t["annotations"][name] == true; }; };
  const auto no_destroyer = [](const Json& t) { return t["annotations"]["destructiveHint"] == false; };
  // The prefix stands in for the group: env_start and tag_list pass, while status and group_list
  // would fail the row.
  const auto in_groups = [](const Json& t) {
    const std::string name = t["name"];
    return name.starts_with("env_") || name.starts_with("tag_");
  };
  // Both spellings, "--groups all" and "--groups=all", appear among the rows, so each form of
  // passing a value is exercised. Naming a group does not bring in its destroyers: tag_delete is
  // absent for "env,tag" without --allow-destructive. In the destructive row login,
  // cloudphone_upload and cloudphone_install_app stay absent even with every group and destroyers
  // allowed.
  const std::vector<Case> cases = {
      // The default toolset: the browser-environment groups, each whole but for the destroyers.
      {"default",
       {},
       no_destroyer,
       {"status", "env_start", "env_list", "tag_create", "group_edit", "proxy_list"},
       {"env_delete", "env_clear_cache", "login", "cloudphone_list", "schedule_cancel"}},
      {"every group",
       {"--groups", "all"},
       no_destroyer,
       {"status", "env_start", "cloudphone_list", "schedule_cancel", "proxy_create"},
       {"env_delete", "cloudphone_exe_command", "login", "cloudphone_upload"}},
      {"read-only",
       {"--read-only", "--groups", "all"},
       hint("readOnlyHint"),
       {"status", "env_list", "cloudphone_info"},
       {"env_start", "tag_create", "env_delete"}},
      {"destructive",
       {"--allow-destructive", "--groups=all"},
       [](const Json&) { return true; },
       {"env_delete", "env_clear_cache", "cloudphone_reset", "cloudphone_exe_command", "tag_delete", "env_start"},
       {"login", "cloudphone_upload", "cloudphone_install_app"}},
      {"cloud phones",
       {"--groups", "cloudphone,schedule"},
       no_destroyer,
       {"cloudphone_list", "schedule_list"},
       {"status", "env_list"}},
      {"groups", {"--groups", "env,tag"}, in_groups, {"env_start", "tag_list"}, {"status", "group_list", "tag_delete"}},
      {"groups read-only", {"--groups=tag", "--read-only"}, hint("readOnlyHint"), {"tag_list"}, {"tag_create"}},
      {"tools",
       {"--tools", "env_list,status"},
       [](const Json& t) { return t["name"] == "env_list" || t["name"] == "status"; },
       {"env_list", "status"},
       {"env_start"}},
      // Named tools come from every group, whatever the default toolset.
      {"tools of any group",
       {"--tools", "cloudphone_list,status"},
       [](const Json& t) { return t["name"] == "cloudphone_list" || t["name"] == "status"; },
       {"cloudphone_list", "status"},
       {"env_list"}},
      {"destroyer named and allowed",
       {"--tools", "env_delete", "--allow-destructive"},
       [](const Json& t) { return t["name"] == "env_delete"; },
       {"env_delete"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Json> tools = printed(c.args);
    // The checks are non-fatal, so one run reports every wrong tool of a row and still goes on to
    // the later rows.
    for (const Json& tool : tools) EXPECT_TRUE(c.every(tool)) << tool["name"];
    for (const std::string& name : c.present) EXPECT_TRUE(has(tools, name)) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(has(tools, name)) << name;
  }
}

TEST(McpGating, TheDefaultListStaysWithin48KB) {
  // The array is wrapped in an object under "tools", so the wrapper counts towards the measured
  // size too.
  const Json list = {{"tools", printed({})}};
  // The limit is inclusive, 48 * 1024 = 49152 bytes of compact JSON without indentation. New
  // default tools or longer descriptions use up this room.
  EXPECT_LE(list.dump().size(), 48u * 1024);
}

// Gating applies to calls as well as to the listing: under --read-only a call to env_start gets a
// JSON-RPC error, not a tool result.
TEST(McpGating, AToolThatIsNotListedIsUnknown) {
  const Transcript t = run_lines({call(1, "env_start").dump()}, {"--read-only"});
  // Fatal on purpose, since the next line indexes the first message.
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0]["error"]["code"], -32602);
}

// A call to a tool the gating hides says which option of the server offers it, in words for a
// model (no option syntax); a name of no tool stays unknown.
TEST(McpGating, AHiddenToolIsNamedWithTheOptionThatListsIt) {
  struct Case {
    std::vector<std::string> gating;
    std::string tool;
    std::string says;
  };
  // One row for each reason a tool can be out of reach: the read-only mode, the destructive gate,
  // a group outside the default set, a --tools list that leaves it out, and a name that does not
  // exist.
  const std::vector<Case> cases = {
      {{"--read-only"}, "env_start", "without the read-only option"},
      {{}, "env_delete", "with the allow-destructive option"},
      {{}, "cloudphone_list", "add the group 'cloudphone' to the server's groups option"},
      {{"--tools", "env_list"}, "env_start", "named in its tools option"},
      {{}, "no_such_tool", "Unknown tool: no_such_tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const Transcript t = run_lines({call(1, c.tool).dump()}, c.gating);
    ASSERT_EQ(t.messages.size(), 1u);
    // Hidden and nonexistent tools share the code -32602, JSON-RPC's invalid params, so only the
    // message tells them apart.
    EXPECT_EQ(t.messages[0]["error"]["code"], -32602);
    const std::string message = t.messages[0]["error"]["message"];
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(message.find("--"), std::string::npos) << message;
  }
}

TEST(McpOptions, CommandLine) {
  // out_has and err_has are searched for as substrings, so a row may give just the telling part of
  // a longer text.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_has;
    std::string err_has;
  };
  // One hidden name is enough for a refusal: "env_delete,env_list" exits 2 although env_list alone
  // could be listed. Port 70000 is a well-formed number but above 65535, the highest TCP port.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: qv-mcp [OPTIONS]", ""},
      {{"-V"}, 0, "qv-mcp 0.1.0\n", ""},
      {{"--groups", "env,nosuch"}, 2, "", "error: unknown group 'nosuch' in --groups"},
      {{"--tools", "env_nope"}, 2, "", "error: unknown tool 'env_nope' in --tools"},
      {{"--read-only", "--allow-destructive"}, 2, "", "cannot be used with"},
      // Gating that hides what it names, or leaves nothing, is refused at start.
      {{"--tools", "env_delete,env_list"},
       2,
       "",
       "error: tool 'env_delete' in --tools deletes or wipes data: it is listed only with --allow-destructive or "
       "--confirm-destructive"},
      {{"--groups", "env", "--tools", "tag_list"},
       2,
       "",
       "error: the options list no tool: tag_list is in the group 'tag', not in --groups"},
      {{"--read-only", "--tools", "env_start"},
       2,
       "",
       "error: the options list no tool: env_start is left out by --read-only"},
      {{"--port", "70000"}, 2, "", "invalid value '70000' for '--port'"},
      {{"--groups"}, 2, "", "a value is required for '--groups'"},
      {{"--read-only=yes"}, 2, "", "unexpected value"},
      {{"--bogus"}, 2, "", "unexpected argument '--bogus'"},
  };
  for (const Case& c : cases) {
    // Rows carry no label, so the argument list itself identifies the failing one.
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv{"qv-mcp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    // Help and version exit 0 and write to stdout, so this exact check is kept to the rows that
    // fail.
    if (c.exit_code != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// Unlike printed, this adds no --print-tools and does not check the exit code, so callers can
// expect failures. The arguments given by the tests below all make the process end by itself: a
// usage error, --print-tools, --help or -V.
qvtest::ProcessResult run_server_line(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"qv-mcp"};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvtest::run_process(QV_MCP_PATH, argv);
}

// The server's usage errors word the word as given, name an option without its placeholder and
// close without the program's name, unlike qv-cli's; exit 2, nothing on stdout.
TEST(McpOptions, UsageErrorsKeepTheirWording) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A separate word starting with a dash is not taken as a value, but an attached one is: "--port
  // -1" lacks a value, while "--port=-1" has an invalid one. 18446744073709551616 is 2^64, one
  // more than an unsigned 64-bit integer holds. Some rows fix which error comes first: conflicting
  // modes are reported before the unknown group 'nosuch', and '--bogus' before a later --help.
  const std::vector<Case> cases = {
      {{"-x"}, "unexpected argument '-x'"},
      {{"-hx"}, "unexpected argument '-hx'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--"}, "unexpected argument '--' found"},
      {{"--read-only", "help"}, "unexpected argument 'help'"},
      {{"--help=x"}, "unexpected argument '--help=x' found"},
      {{"--port=1", "--prot=2"}, "unexpected argument '--prot=2' found"},  // no tip
      // qv-cli's options other than --port, --api-key and --timeout are not the server's.
      {{"--json-data", "{}"}, "unexpected argument '--json-data' found"},
      {{"--print-tools=1"}, "unexpected value '1' for '--print-tools'"},
      {{"--read-only="}, "unexpected value '' for '--read-only'"},
      {{"--timeout"}, "a value is required for '--timeout' but none was supplied"},
      {{"--api-key", "-"}, "a value is required for '--api-key' but none was supplied"},  // "-" is no value here
      {{"--port", "-1"}, "a value is required for '--port' but none was supplied"},
      {{"--port=-1"}, "invalid value '-1' for '--port'"},
      {{"--port="}, "invalid value '' for '--port'"},
      {{"--timeout", "18446744073709551616"}, "invalid value '18446744073709551616' for '--timeout'"},
      {{"--port", "1", "--port", "x"}, "invalid value 'x' for '--port'"},
      // Each pair of gating modes, in either order, is named as its row states it.
      {{"--allow-destructive", "--read-only"}, "'--read-only' cannot be used with '--allow-destructive'"},
      {{"--groups", "nosuch", "--read-only", "--allow-destructive"},
       "'--read-only' cannot be used with '--allow-destructive'"},
      {{"--read-only", "--confirm-destructive"}, "'--read-only' cannot be used with '--confirm-destructive'"},
      {{"--confirm-destructive", "--allow-destructive"},
       "'--allow-destructive' cannot be used with '--confirm-destructive'"},
      {{"--groups=-x"}, "unknown group '-x' in --groups"},
      {{"--bogus", "--help"}, "unexpected argument '--bogus' found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const qvtest::ProcessResult r = run_server_line(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    // Compares the whole of stderr, so "found" matters: the rows expect it after words that begin
    // with two dashes, and not after '-x', '-' or 'help'.
    EXPECT_EQ(r.err, "error: " + c.message + "\n\nFor more information, try '--help'.\n");
    EXPECT_EQ(r.out, "");
  }
}

// A repeated option's last value wins and an empty list narrows nothing: each line prints what
// the plainer line prints.
TEST(McpOptions, RepeatedAndEmptyValues) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> same_as;
  };
  // Port, key and timeout do not change the printed list, so that row compares with a bare
  // --print-tools. --help and -V take effect where they are met: --help hides the unknown
  // '--bogus' after it, and -V prints the version despite the conflicting modes before it.
  const std::vector<Case> cases = {
      {{"--groups", "env", "--groups", "tag", "--print-tools"}, {"--groups", "tag", "--print-tools"}},
      {{"--read-only", "--read-only", "--print-tools"}, {"--read-only", "--print-tools"}},
      {{"--port", "1", "--port", "2", "--api-key", "a", "--api-key=b", "--timeout=1", "--timeout", "2",
        "--print-tools"},
       {"--print-tools"}},
      {{"--groups=", "--tools", ",", "--print-tools"}, {"--print-tools"}},
      {{"--help", "--bogus"}, {"--help"}},
      {{"--read-only", "--allow-destructive", "-V"}, {"-V"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const qvtest::ProcessResult r = run_server_line(c.args);
    // The expected output comes from a second run instead of a stored text, so changes to the tool
    // list do not touch this table.
    const qvtest::ProcessResult plain = run_server_line(c.same_as);
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    // Checked for both runs, since two runs that failed alike would also print equal output.
    EXPECT_EQ(plain.exit_code, 0) << plain.describe();
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
  }
}

// Each row's help line: a switch without a placeholder, a shared row with qv-cli's text and
// default, the built-in options last, all in one column.
TEST(McpOptions, HelpShowsTheRows) {
  const qvtest::ProcessResult r = run_server_line({"--help"});
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  EXPECT_TRUE(
      r.out.starts_with("Serves every qv-cli command as a tool for AI agents, over the Model Context "
                        "Protocol (stdio)\n\nUsage: qv-mcp [OPTIONS]\n\nOptions:\n"))
      << r.out;
  // The padding is part of each searched text and fixes the column: "--read-only" takes 6 + 11 +
  // 12 characters and "--timeout <TIMEOUT>" 6 + 19 + 4, so both descriptions start after 29. The
  // last entry holds two lines, which makes --help and --version neighbours in that order.
  for (const char* line :
       {"      --read-only            List only the tools that read\n",
        "      --groups <LIST>        Only the tools of these command groups, comma-separated (env,tag)\n",
        "      --timeout <TIMEOUT>    Request timeout in seconds [default: 15]\n",
        "  -h, --help                 Print help\n  -V, --version              Print version\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  // Together with the entry above, this keeps any option or closing text from following the
  // version line.
  EXPECT_TRUE(r.out.ends_with("Print version\n"));
}

}  // namespace
}  // namespace mcptest::gating_test
