// The protocol's cases (protocol_cases.hpp) handed to the dispatcher in-process, each message with
// a channel of its own that records what goes to it: the replies are what a transport would carry,
// and every channel is ended exactly once (a reply, or none), as a transport that closes a stream
// at its end relies on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/session.hpp"
#include "engine/world.hpp"
#include "mcp/client_session.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/server_settings.hpp"
#include "protocol_cases.hpp"
#include "qv_mcp/options.hpp"
#include "recording_channel.hpp"
#include "support/standin.hpp"

namespace mcptest::protocol_replay_test {
namespace {

// The server's settings as its command line would set them.
qv::mcp::ServerOptions settings(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  auto parsed = qv::mcp::parse_server_options(views);
  if (!std::holds_alternative<qv::mcp::ServerOptions>(parsed)) throw std::runtime_error("options refused");
  return std::get<qv::mcp::ServerOptions>(std::move(parsed));
}

TEST(McpProtocolReplay, TheProtocolCasesInProcess) {
  for (const ProtocolCase& c : protocol_cases()) {
    SCOPED_TRACE(c.name);
    std::optional<qvtest::Standin> standin;
    std::vector<std::string> args = c.args;
    if (c.application) {
      standin.emplace();
      args.insert(args.end(), {"--port", standin->port_text()});
    }
    const qv::mcp::ServerOptions options = settings(args);
    const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; },
                          "/nonexistent/qv-replay-ipc", -1, -1, -1};
    Log log;
    {
      qv::Session session(world, qv::DebugTrace{}, qv::SessionOptions{.rediscover_after_refusal = true});
      const auto client = std::make_shared<qv::mcp::ClientSession>();
      std::optional<std::string> seal_key = qv::mcp::seal_key_for(options);
      ASSERT_TRUE(seal_key);
      // Destroyed first: it waits for the calls in flight; the client's questions end after it.
      qv::mcp::Dispatcher dispatcher(session, options.gating, options.given, qv::mcp::result_rules(options, world),
                                     std::move(*seal_key));
      for (const std::string& message : c.messages) {
        dispatcher.handle(message, client, std::make_shared<RecordingChannel>(message, log));
      }
    }
    Replies replies;
    for (const std::string& line : log.lines) replies.messages.push_back(Json::parse(line));
    c.check(replies);
    if (c.application_requests >= 0) {
      EXPECT_EQ(standin->http_requests(), c.application_requests);
    }
  }
}

}  // namespace
}  // namespace mcptest::protocol_replay_test
