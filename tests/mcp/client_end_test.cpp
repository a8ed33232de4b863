// A client that goes away (an HTTP session ended or expired): its waiting question ends unrun
// with its reply, and its running call is stopped at once, its channel ended without a reply.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "engine/session.hpp"
#include "engine/world.hpp"
#include "mcp/client_session.hpp"
#include "mcp/dispatcher.hpp"
#include "protocol_cases.hpp"
#include "recording_channel.hpp"
#include "support/standin.hpp"

namespace mcptest::client_end_test {
namespace {

using namespace std::chrono_literals;

TEST(McpClientEnd, EndingASessionEndsItsQuestionsAndStopsItsCalls) {
  // The application answers only after ten seconds: a call that waits for it holds its worker.
  qvtest::Standin hung({"--delay-head-ms", "10000"});
  const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; },
                        "/nonexistent/qv-end-ipc", -1, -1, -1};
  qv::GivenOptions given(qv::global_options().size());
  given[*qv::global_option_named("port")] = Json(hung.port());
  qv::mcp::Gating gating;
  gating.confirm_destructive = true;
  Log log;
  const auto start = std::chrono::steady_clock::now();
  {
    qv::Session session(world, qv::DebugTrace{});
    qv::mcp::Dispatcher dispatcher(session, gating, given, {}, std::string(32, 'k'));
    const auto client = std::make_shared<qv::mcp::ClientSession>();
    const auto handle = [&](const Json& message) {
      dispatcher.handle(message.dump(), client, std::make_shared<RecordingChannel>(message.dump(), log));
    };
    handle(request(1, "initialize",
                   {{"protocolVersion", "2025-11-25"},
                    {"capabilities", {{"elicitation", Json::object()}}},
                    {"clientInfo", {{"name", "t"}, {"version", "1"}}}}));
    handle(call(2, "env_status", {{"envId", "7"}}));
    handle(call(3, "env_delete", {{"envIds", {"E1"}}}));
    dispatcher.end_session(*client);
    // The question's call has its reply now, not only once the client is destroyed.
    const std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lines.size(), 3u);
  }  // the dispatcher waits for its calls here
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the ended call ran on";
  ASSERT_EQ(log.lines.size(), 3u);  // initialize, the question, the question's call not run
  EXPECT_EQ(Json::parse(log.lines[1])["method"], "elicitation/create");
  const Json not_run = Json::parse(log.lines[2]);
  EXPECT_EQ(not_run["id"], 3);
  EXPECT_EQ(not_run["result"]["isError"], true);
  EXPECT_NE(not_run["result"]["content"][0]["text"].get<std::string>().find("Nothing was sent"), std::string::npos)
      << not_run;
}

}  // namespace
}  // namespace mcptest::client_end_test
