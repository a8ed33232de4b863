// The server's answers to what a client may send: bad input of every kind, both handshakes,
// the stateless revision's message shapes, and the end of input.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_child.hpp"
#include "support/standin.hpp"

namespace mcptest::protocol_test {
namespace {

const char* const kStateless = "2026-07-28";

Json stateless_meta(const std::string& version = kStateless) {
  return {{"io.modelcontextprotocol/protocolVersion", version},
          {"io.modelcontextprotocol/clientInfo", {{"name", "ExampleClient"}, {"version", "1.0.0"}}},
          {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
}

// Each line alone answers with one error; the server goes on to the next (a ping answers last).
TEST(McpProtocol, BadInputGetsItsErrorCodeAtOnceAndTheServerGoesOn) {
  struct Case {
    const char* what;
    std::string line;
    int code;
    Json id;
  };
  const std::vector<Case> cases = {
      {"not JSON", R"({"jsonrpc":"2.0","id":1,)", -32700, nullptr},
      {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"p\xff\"}", -32700, nullptr},
      {"a batch array", R"([{"jsonrpc":"2.0","id":3,"method":"ping"}])", -32600, nullptr},
      {"a bare number", "42", -32600, nullptr},
      {"no jsonrpc member", R"({"id":5,"method":"ping"})", -32600, 5},
      {"jsonrpc 1.0", R"({"jsonrpc":"1.0","id":6,"method":"ping"})", -32600, 6},
      {"method not a string", R"({"jsonrpc":"2.0","id":7,"method":7})", -32600, 7},
      {"id an object", R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", -32600, nullptr},
      {"no method", R"({"jsonrpc":"2.0","id":9})", -32600, 9},
      {"unknown method before initialize", R"({"jsonrpc":"2.0","id":10,"method":"resources/list"})", -32601, 10},
      {"params an array", R"({"jsonrpc":"2.0","id":11,"method":"tools/list","params":[]})", -32602, 11},
      {"unknown tool", R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"nope"}})", -32602, 12},
      {"a tool without its name", R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{}})", -32602, 13},
      {"arguments an array",
       R"({"jsonrpc":"2.0","id":14,"method":"tools/call","params":{"name":"env_list","arguments":[1]}})", -32602, 14},
      {"arguments a string",
       R"({"jsonrpc":"2.0","id":"s15","method":"tools/call","params":{"name":"env_list","arguments":"{}"}})", -32602,
       "s15"},
      {"login is no tool", R"({"jsonrpc":"2.0","id":16,"method":"tools/call","params":{"name":"login"}})", -32602, 16},
      {"a destroying tool by default",
       R"({"jsonrpc":"2.0","id":17,"method":"tools/call","params":{"name":"env_delete","arguments":{}}})", -32602, 17},
      {"a refused command", R"({"jsonrpc":"2.0","id":18,"method":"tools/call","params":{"name":"cloudphone_upload"}})",
       -32602, 18},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  lines.push_back(request(99, "ping").dump());
  const Transcript t = run_lines(lines);
  ASSERT_EQ(t.messages.size(), cases.size() + 1) << t.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Json& m = t.messages[i];  // errors found on the reader's thread come back in order
    EXPECT_EQ(m["jsonrpc"], "2.0");
    EXPECT_EQ(m["id"], cases[i].id);
    ASSERT_TRUE(m.contains("error")) << m;
    EXPECT_EQ(m["error"]["code"], cases[i].code) << m;
    EXPECT_TRUE(m["error"]["message"].is_string());
  }
  EXPECT_EQ(t.messages.back()["result"], Json::object());
  EXPECT_EQ(t.exit_status, 0);
}

TEST(McpProtocol, ALineOver16MiBIsRefusedAndTheNextOneServed) {
  McpChild child;
  child.send(R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")" + std::string(16u << 20, 'a') + "\"}}");
  child.send(request(2, "ping"));
  const std::optional<Json> refused = child.read_message();
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["error"]["code"], -32600);
  EXPECT_TRUE((*refused)["id"].is_null());
  const std::optional<Json> pong = child.read_message();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["id"], 2);
  child.finish();
  EXPECT_EQ(child.exit_status(), 0);
}

TEST(McpProtocol, InitializeSettlesOnTheClientsVersionOrTheNewest) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"},
      {"2024-11-05", "2024-11-05"}, {"1999-01-01", "2025-11-25"}, {42, "2025-11-25"},
  };
  for (const auto& [asked, answered] : cases) {
    SCOPED_TRACE(asked.dump());
    const Transcript t = run_lines({
        request(1, "initialize",
                {{"protocolVersion", asked},
                 {"capabilities", Json::object()},
                 {"clientInfo", {{"name", "t"}, {"version", "1"}}}})
            .dump(),
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        request(2, "ping").dump(),
        request(3, "tools/list").dump(),
    });
    ASSERT_EQ(t.messages.size(), 3u) << t.err;  // the notification is not answered
    const Json& init = t.messages[0]["result"];
    EXPECT_EQ(init["protocolVersion"], answered);
    EXPECT_EQ(init["serverInfo"]["name"], "qv-mcp");
    EXPECT_TRUE(init["capabilities"].contains("tools"));
    EXPECT_EQ(t.messages[1]["result"], Json::object());
    // Legacy results carry none of the stateless revision's members.
    EXPECT_FALSE(t.messages[2]["result"].contains("resultType"));
    EXPECT_GT(t.messages[2]["result"]["tools"].size(), 0u);
  }
}

TEST(McpProtocol, StatelessRevisionMessages) {
  qvtest::Standin standin;
  const Transcript t = run_lines(
      {
          // The specification's own discovery request.
          Json{{"jsonrpc", "2.0"},
               {"id", "discover-1"},
               {"method", "server/discover"},
               {"params", {{"_meta", stateless_meta()}}}}
              .dump(),
          request(2, "tools/list", {{"_meta", stateless_meta()}}).dump(),
          request(3, "tools/call",
                  {{"_meta", stateless_meta()}, {"name", "env_status"}, {"arguments", {{"envId", "7"}}}})
              .dump(),
          request(4, "tools/list", {{"_meta", stateless_meta("1900-01-01")}}).dump(),
          request(5, "tools/call", {{"_meta", stateless_meta("2025-11-25")}, {"name", "status"}}).dump(),
      },
      {"--port", standin.port_text()});
  ASSERT_EQ(t.messages.size(), 5u) << t.err;

  const Json* discover = t.response("discover-1");
  ASSERT_NE(discover, nullptr);
  const Json& d = (*discover)["result"];
  EXPECT_EQ(d["resultType"], "complete");
  EXPECT_EQ(d["supportedVersions"], Json::array({kStateless}));
  EXPECT_TRUE(d["capabilities"].contains("tools"));
  EXPECT_EQ(d["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "qv-mcp");
  EXPECT_TRUE(d["ttlMs"].is_number_unsigned());
  EXPECT_TRUE(d["cacheScope"] == "private" || d["cacheScope"] == "public");

  const Json& list = (*t.response(2))["result"];
  EXPECT_EQ(list["resultType"], "complete");
  EXPECT_GT(list["tools"].size(), 0u);
  EXPECT_TRUE(list.contains("ttlMs"));
  EXPECT_TRUE(list.contains("cacheScope"));

  const Json& call = (*t.response(3))["result"];
  EXPECT_EQ(call["resultType"], "complete");
  EXPECT_EQ(call["isError"], false);
  EXPECT_EQ(call["structuredContent"]["path"], "/api/env/status");
  EXPECT_EQ(call["structuredContent"]["body"], R"({"envId":"7"})");
  EXPECT_EQ(call["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "qv-mcp");

  for (const auto& [id, asked] : {std::pair{4, "1900-01-01"}, std::pair{5, "2025-11-25"}}) {
    const Json& e = (*t.response(id))["error"];
    EXPECT_EQ(e["code"], -32022) << e;
    EXPECT_EQ(e["data"]["supported"], Json::array({kStateless}));
    EXPECT_EQ(e["data"]["requested"], asked);
  }
  EXPECT_EQ(standin.http_requests(), 1);  // the refused version's call never reached the application
}

// End of input: the calls still running finish and their results are written before exit 0.
TEST(McpProtocol, EndOfInputLetsCallsInFlightFinish) {
  qvtest::Standin standin({"--delay-head-ms", "300"});
  std::vector<std::string> lines;
  for (int id = 1; id <= 6; ++id) {
    lines.push_back(call(id, "env_status", {{"envId", std::to_string(id)}}).dump());
  }
  const Transcript t = run_lines(lines, {"--port", standin.port_text()});
  EXPECT_EQ(t.exit_status, 0);
  ASSERT_EQ(t.messages.size(), 6u) << t.err;
  for (int id = 1; id <= 6; ++id) {
    const Json* r = t.response(id);
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ((*r)["result"]["structuredContent"]["body"], R"({"envId":")" + std::to_string(id) + "\"}");
  }
}

}  // namespace
}  // namespace mcptest::protocol_test
