// A failed request reaches the caller of Session::perform as a value (kind, phase, cause), and
// the message printed for it is that value's own.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/session.hpp"
#include "qv_cli/failure_words.hpp"
#include "support/http_test_server.hpp"

namespace qv::session_outcome_test {
namespace {

TEST(SessionOutcome, RequestFailuresAreValues) {
  const World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; }, "/nonexistent"};
  Session session(world, DebugTrace());
  std::uint16_t closed = 0;
  ::close(test::ScriptedPeer::listen_tcp_loopback(&closed));  // a port nobody listens on any more
  const std::string port = std::to_string(closed);
  struct Case {
    const char* name;
    std::vector<std::string_view> words;
    FailureKind kind;
    std::optional<Phase> phase;
    bool refused;
    bool tried;  // the exchange was begun, so the failure names its port
  };
  const std::vector<Case> cases = {
      {"nobody listens", {"--port", port, "status"}, FailureKind::connect, Phase::connect, true, true},
      {"no time at all",
       {"--port", port, "--timeout", "0", "status"},
       FailureKind::timeout,
       Phase::connect,
       false,
       true},
      {"a key that cannot be sent",
       {"--port", port, "--api-key", "k\x01y", "status"},
       FailureKind::invalid_header_value,
       std::nullopt,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = session.perform(c.words);
    ASSERT_NE(out.request_failure(), nullptr)
        << (out.failure() != nullptr ? command_line_words(*out.failure()) : "no failure");
    EXPECT_EQ(out.exit_status, Exit::failure);
    EXPECT_EQ(out.request_failure()->kind, c.kind);
    EXPECT_EQ(out.request_failure()->phase, c.phase);
    EXPECT_EQ(out.request_failure()->url, "http://127.0.0.1:" + port + "/status");
    EXPECT_EQ(out.request_failure()->refused(), c.refused);
    EXPECT_EQ(out.request_failure()->port, c.tried ? std::optional<std::uint16_t>(closed) : std::nullopt);
    EXPECT_EQ(command_line_words(*out.failure()), request_failure_words(*out.request_failure()));
  }
}

}  // namespace
}  // namespace qv::session_outcome_test
