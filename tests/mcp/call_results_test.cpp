// Calls end to end: a long answer cut to the limit, the limit's option, the key an application
// echoes, numbers a client would round, cancelled calls that free their workers.
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "mcp/result_budget.hpp"
#include "mcp_child.hpp"
#include "qv_mcp/options.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace mcptest::call_results_test {
namespace {

using Clock = std::chrono::steady_clock;

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

std::size_t result_chars(const Json& result) {
  std::size_t chars = 0;
  for (const Json& item : result["content"]) chars += qv::mcp::count_chars(item["text"].get<std::string>());
  if (result.contains("structuredContent")) chars += qv::mcp::count_chars(result["structuredContent"].dump());
  return chars;
}

TEST(McpCallResults, ALongAnswerIsCutToTheLimitWithANote) {
  // The tools a session starts with keep their mark beside the announced limit, in the same `_meta`.
  const std::set<std::string> always_loaded = {"status", "env_list", "env_info", "env_start", "env_close"};
  qvtest::Standin standin({"--json-body-size", "400000"});
  struct Case {
    std::vector<std::string> args;
    std::size_t limit;
  };
  for (const Case& c : {Case{{}, qv::mcp::kDefaultMaxResultChars}, Case{{"--max-result-chars", "5000"}, 5000}}) {
    SCOPED_TRACE(c.limit);
    std::vector<std::string> args{"--port", standin.port_text()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Transcript t =
        run_lines({request(1, "tools/list").dump(), call(2, "env_list", {{"pageSize", 5}}).dump()}, args);
    ASSERT_EQ(t.messages.size(), 2u) << t.err;
    for (const Json& tool : (*t.response(1))["result"]["tools"]) {
      EXPECT_EQ(tool["_meta"][std::string(qv::mcp::kResultSizeHintKey)], c.limit) << tool["name"];
      EXPECT_EQ(tool["_meta"].value("anthropic/alwaysLoad", false), always_loaded.contains(tool["name"]))
          << tool["name"];
    }
    const Json& result = (*t.response(2))["result"];
    EXPECT_EQ(result["isError"], false);
    EXPECT_LE(result_chars(result), c.limit);
    EXPECT_FALSE(result.contains("structuredContent")) << "a cut answer is no longer the answer";
    const Json shown = Json::parse(result["content"][0]["text"].get<std::string>());
    EXPECT_EQ(shown["code"], 0);
    EXPECT_GT(shown["data"]["list"].size(), 0u);
    const std::string note = result["content"][1]["text"];
    EXPECT_NE(note.find("data.list shows its first " + std::to_string(shown["data"]["list"].size()) + " of"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("pageSize"), std::string::npos) << note;
  }
}

TEST(McpCallResults, TheLimitOptionIsCheckedAndHidden) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"2000", 0}, {"1000000000", 0}, {"1999", 2}, {"0", 2}, {"1000000001", 2}, {"1e5", 2}, {"-5", 2}, {"", 2},
  };
  for (const auto& [value, status] : cases) {
    SCOPED_TRACE(value);
    const qvtest::ProcessResult r =
        qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--print-tools", "--max-result-chars", value});
    EXPECT_EQ(r.exit_code, status) << r.describe();
    if (status == 0) {
      EXPECT_EQ(Json::parse(r.out)["tools"][0]["_meta"][std::string(qv::mcp::kResultSizeHintKey)], std::stoull(value));
    }
  }
  const qvtest::ProcessResult help = qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--help"});
  EXPECT_EQ(help.out.find("max-result"), std::string::npos) << help.out;
  const qvtest::ProcessResult typo = qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--max-result-char", "5000"});
  EXPECT_EQ(typo.exit_code, 2);
  EXPECT_EQ(typo.err.find("max-result-chars"), std::string::npos) << "no tip offers it: " << typo.err;
}

// qv-mcp's own options, hidden or not, share no name with a flag of any command, so a
// command's flag never reads as one of them wherever the two meet (the README, the man page).
TEST(McpCallResults, TheServersOwnOptionsClashWithNoCommandFlag) {
  std::vector<std::string_view> own;
  for (const qv::FlagSpec& row : qv::mcp::server_tree().program.options) {
    if (!qv::global_option_named(row.name)) own.push_back(row.name);
  }
  ASSERT_FALSE(own.empty());
  std::vector<const qv::CommandSpec*> pending{&qv::command_tree()};
  while (!pending.empty()) {
    const qv::CommandSpec* command = pending.back();
    pending.pop_back();
    for (const qv::CommandSpec& sub : command->subcommands) pending.push_back(&sub);
    for (const qv::FlagSpec& flag : command->flags) {
      for (const std::string_view name : own) {
        EXPECT_NE(flag.name, name) << command->name;
        EXPECT_NE(flag.hidden_alias, name) << command->name;
      }
    }
  }
}

// Every hidden row of the server (the result limit, the HTTP transport's options) stays out of
// the help, and a near miss of its name gets no tip that offers it.
TEST(McpCallResults, TheServersHiddenOptionsStayOutOfHelpAndTips) {
  std::vector<std::string> hidden;
  for (const qv::FlagSpec& row : qv::mcp::server_tree().program.options) {
    if (row.hidden) hidden.emplace_back(row.name);
  }
  EXPECT_EQ(hidden,
            (std::vector<std::string>{"max-result-chars", "http", "allowed-hosts", "allowed-origins", "no-token"}));
  const qvtest::ProcessResult help = qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--help"});
  for (const std::string& name : hidden) {
    SCOPED_TRACE(name);
    EXPECT_EQ(help.out.find("--" + name), std::string::npos) << help.out;
    for (const std::string& typo : {name.substr(0, name.size() - 1), name + "s", name.substr(1)}) {
      const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--" + typo});
      EXPECT_EQ(r.exit_code, 2) << typo;
      // The refused word itself may hold the name ("--https"); only the name alone is a tip.
      const std::string quoted = "'--" + typo + "'";
      std::string err = r.err;
      for (std::size_t at = err.find(quoted); at != std::string::npos; at = err.find(quoted))
        err.erase(at, quoted.size());
      EXPECT_EQ(err.find("--" + name), std::string::npos) << "a tip offers it: " << r.err;
    }
  }
}

TEST(McpCallResults, TheKeyAnApplicationEchoesIsMasked) {
  const std::string key = "echoed-key-71c0";
  qvtest::Standin standin(
      {"--status", "401", "--body-hex", hex(R"({"error":"refused header Authorization: Bearer echoed-key-71c0"})")});
  const Transcript t = run_lines({call(1, "env_list").dump()}, {"--port", standin.port_text()}, {{"QV_API_KEY", key}});
  ASSERT_EQ(t.messages.size(), 1u) << t.err;
  const Json& result = t.messages[0]["result"];
  EXPECT_EQ(result["isError"], true);
  const std::string shown = t.messages[0].dump();
  EXPECT_EQ(shown.find(key), std::string::npos) << shown;
  EXPECT_NE(result["content"][0]["text"].get<std::string>().find("Bearer <redacted>"), std::string::npos) << shown;
  EXPECT_NE(result["content"][1]["text"].get<std::string>().find("HTTP status 401"), std::string::npos) << shown;
}

// The answer's text keeps every digit; its structured copy is left out where a client reading
// numbers as doubles would be handed another number than the answer's, and where the JSON reader
// would read only a part of the answer (it stops at a NUL byte).
TEST(McpCallResults, NoStructuredCopyThatDiffersFromTheAnswer) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"code":0,"data":{"id":1868548141708648448}})", false},
      {R"({"code":0,"data":{"id":-9007199254740992}})", false},
      {R"({"code":0,"data":{"ratio":0.30000000000000005}})", false},
      {R"({"code":0,"data":{"id":9007199254740991,"ratio":0.1}})", true},
      {R"({"code":0,"data":{"id":"1868548141708648448"}})", true},
      {std::string("{\"code\":0}\0{\"code\":1}", 21), false},
  };
  for (const auto& [body, structured] : cases) {
    SCOPED_TRACE(body);
    qvtest::Standin standin({"--body-hex", hex(body)});
    const Transcript t = run_lines({call(1, "env_list").dump()}, {"--port", standin.port_text()});
    ASSERT_EQ(t.messages.size(), 1u) << t.err;
    const Json& result = t.messages[0]["result"];
    EXPECT_EQ(result["isError"], false);
    EXPECT_EQ(result["content"][0]["text"], body);
    EXPECT_EQ(result.contains("structuredContent"), structured);
    if (structured) {
      EXPECT_EQ(result["structuredContent"], Json::parse(body));
    }
  }
}

// Every worker holds a call to an application that answers after ten seconds; cancelling them
// closes their connections, so the next call is served by a freed worker and the end of input
// does not wait for the cancelled ones.
TEST(McpCallResults, CancelledCallsFreeTheirWorkersAtOnce) {
  qvtest::Standin hung({"--delay-head-ms", "10000"});
  McpChild child({"--port", hung.port_text()}, {{"QV_DEBUG", "1"}});
  for (int id = 1; id <= 4; ++id) child.send(call(id, "env_status", {{"envId", std::to_string(id)}}));
  // The trace shows each request as it is sent: then all four workers wait on the application.
  ASSERT_TRUE(child.wait_for_stderr("/api/env/status", 4, 5s)) << child.stderr_text();
  for (int id = 1; id <= 4; ++id) {
    child.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::to_string(id) +
               "}}");
  }
  // A call that fails its checks needs a worker but not the application.
  const auto start = Clock::now();
  child.send(call(5, "env_info"));
  const std::optional<Json> next = child.read_message(8s);
  ASSERT_TRUE(next) << "no worker was freed: " << child.stderr_text();
  EXPECT_EQ((*next)["id"], 5);
  EXPECT_LT(Clock::now() - start, 5s);
  const std::vector<std::string> rest = child.finish();
  EXPECT_LT(Clock::now() - start, 5s) << "the end of input waited for the cancelled calls";
  EXPECT_TRUE(rest.empty()) << rest.front();
  EXPECT_EQ(child.exit_status(), 0);
}

}  // namespace
}  // namespace mcptest::call_results_test
