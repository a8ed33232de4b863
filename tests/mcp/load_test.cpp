// Calls on the workers: a slow one holds up no cheap request, a cancelled one sends nothing,
// the application found again after it moved, and the key in no output.
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_child.hpp"
#include "support/http_test_server.hpp"
#include "support/socket_dir.hpp"
#include "support/standin.hpp"

namespace mcptest::load_test {
namespace {

TEST(McpLoad, ASlowCallDelaysNoCheapRequest) {
  // An application that holds its answer until the test has had the cheap answers.
  std::promise<void> answered;
  std::future<void> may_answer = answered.get_future();
  std::uint16_t port = 0;
  qv::test::ScriptedPeer slow(qv::test::ScriptedPeer::listen_tcp_loopback(&port), [&](qv::test::PeerConnection& c) {
    c.read_http_request();
    if (may_answer.wait_for(10s) == std::future_status::ready) c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  });
  McpChild child({"--port", std::to_string(port)});
  child.send(call(1, "env_status", {{"envId", "1"}}));
  child.send(request(2, "ping"));
  child.send(request(3, "tools/list"));
  child.send(request(4, "server/discover"));
  // The order of the answers shows it: the three cheap ones come while the call still waits.
  for (const int id : {2, 3, 4}) {
    const std::optional<Json> m = child.read_message();
    ASSERT_TRUE(m) << child.stderr_text();
    EXPECT_EQ((*m)["id"], id);
  }
  answered.set_value();
  const std::optional<Json> result = child.read_message(20s);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["id"], 1);
  EXPECT_EQ((*result)["result"]["isError"], false);
}

TEST(McpLoad, ACancelledCallSendsNoResult) {
  qvtest::Standin slow({"--delay-head-ms", "1000"});
  McpChild child({"--port", slow.port_text()});
  child.send(call(7, "env_status", {{"envId", "1"}}));
  child.send(std::string(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})"));
  child.send(call(8, "env_status", {{"envId", "2"}}));
  const std::vector<std::string> lines = child.finish();
  ASSERT_EQ(lines.size(), 1u) << child.stderr_text();
  EXPECT_EQ(Json::parse(lines[0])["id"], 8);
  EXPECT_EQ(child.exit_status(), 0);
}

// The application restarted on another port: the call that meets the refused connection asks
// the IPC socket again and goes to the new port once (nothing was sent the first time); the
// model sees one result.
TEST(McpLoad, ACallMeetingARefusedConnectionFindsThePortAgainAndIsSentOnce) {
  const qvtest::SocketDir dir("qv-mcp-test");
  ASSERT_TRUE(dir.made());
  const std::string socket = dir.path();
  auto first = std::make_unique<qvtest::Standin>(std::vector<std::string>{}, qvtest::Env{}, socket);
  McpChild child({}, {{"QV_IPC_SOCKET", socket}});
  child.send(call(1, "status"));
  std::optional<Json> m = child.read_message();
  ASSERT_TRUE(m) << child.stderr_text();
  EXPECT_EQ((*m)["result"]["isError"], false);
  first.reset();
  qvtest::Standin second({}, {}, socket);
  child.send(call(2, "status"));
  m = child.read_message();
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["id"], 2);
  EXPECT_EQ((*m)["result"]["isError"], false) << *m;
  EXPECT_EQ((*m)["result"]["structuredContent"]["headers"][0][1], "127.0.0.1:" + second.port_text())
      << "the Host header names the port the request went to";
  child.send(call(3, "status"));
  m = child.read_message();
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["result"]["isError"], false) << *m;
  EXPECT_EQ(second.http_requests(), 2);
  EXPECT_TRUE(child.finish().empty()) << "one result per call";
}

// No application on the port the socket names any more: the refusal is the call's one result,
// worded for the model, and the application is not asked twice for the same port.
TEST(McpLoad, ARefusalWithNoOtherPortIsOneResult) {
  const qvtest::SocketDir dir("qv-mcp-test");
  ASSERT_TRUE(dir.made());
  auto standin = std::make_unique<qvtest::Standin>(std::vector<std::string>{}, qvtest::Env{}, dir.path());
  McpChild child({}, {{"QV_IPC_SOCKET", dir.path()}});
  child.send(call(1, "status"));
  ASSERT_TRUE(child.read_message());
  standin.reset();
  child.send(call(2, "status"));
  const std::optional<Json> m = child.read_message();
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["result"]["isError"], true);
  EXPECT_NE((*m)["result"]["content"][0]["text"].get<std::string>().find("not running"), std::string::npos) << *m;
  EXPECT_TRUE(child.finish().empty());
}

TEST(McpLoad, TheKeyIsInNoOutput) {
  const std::string key = "mcp-secret-5d1e";
  qvtest::Standin standin;
  struct Start {
    const char* what;
    std::vector<std::string> args;
    qvtest::Env env;
  };
  const std::vector<Start> starts = {
      {"--api-key", {"--api-key", key, "--port", standin.port_text()}, {{"QV_DEBUG", "1"}}},
      {"--api-key=", {"--api-key=" + key, "--port", standin.port_text()}, {{"QV_DEBUG", "1"}}},
      {"QV_API_KEY", {"--port", standin.port_text()}, {{"QV_DEBUG", "1"}, {"QV_API_KEY", key}}},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    McpChild child(start.args, start.env);
    child.send(call(1, "env_status", {{"envId", "1"}}));
    std::optional<Json> first = child.read_message();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["result"]["structuredContent"]["authorization"], "other");  // a key was sent
#if defined(__linux__)
    std::ifstream cmdline("/proc/" + std::to_string(child.pid()) + "/cmdline");
    const std::string shown((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown.find(key), std::string::npos) << "the key stays in the process list";
#endif
    child.send(call(2, "env_info"));    // a failed body check
    child.send(call(4, "tools_nope"));  // a protocol error
    child.send(call(5, "env_list", {{"pageSize", "x"}}));
    std::vector<std::string> lines = child.finish();
    const std::string err = child.stderr_text();
    EXPECT_NE(err.find("debug"), std::string::npos) << "the trace was on";
    EXPECT_EQ(err.find(key), std::string::npos) << err;
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace mcptest::load_test
