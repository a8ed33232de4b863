// The server over its pipes: the protocol's cases (protocol_cases.hpp) as a client writes them,
// a line longer than the limit, and the end of input.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_child.hpp"
#include "support/standin.hpp"

namespace mcptest::protocol_test {
namespace {

// The table's cases over pipes: what a client writes on the server's input, the server's lines
// on its output. Every case ends with the end of input, and the server with exit 0.
TEST(McpProtocol, TheProtocolCasesOverStdio) {
  for (const ProtocolCase& c : protocol_cases()) {
    SCOPED_TRACE(c.name);
    CaseServer server_of_case = case_server(c);
    const std::vector<std::string>& args = server_of_case.args;
    const Transcript t = run_lines(c.messages, args);
    SCOPED_TRACE(t.err);
    c.check(t);
    EXPECT_EQ(t.exit_status, 0);
    if (c.application_requests >= 0) {
      EXPECT_EQ(server_of_case.standin->http_requests(), c.application_requests);
    }
  }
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
