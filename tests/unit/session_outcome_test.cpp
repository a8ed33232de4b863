// A failed request reaches the caller of Session::perform as a value (kind, phase, cause), and
// the message printed for it is that value's own.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/session.hpp"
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
  };
  const std::vector<Case> cases = {
      {"nobody listens", {"--port", port, "status"}, FailureKind::connect, Phase::connect, true},
      {"no time at all", {"--port", port, "--timeout", "0", "status"}, FailureKind::timeout, Phase::connect, false},
      {"a key that cannot be sent", {"--port", port, "--api-key", "k\x01y", "status"},
       FailureKind::invalid_header_value, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = session.perform(c.words);
    ASSERT_EQ(out.shape, Outcome::Shape::FailureObject) << out.message;
    EXPECT_EQ(out.exit_status, Exit::failure);
    ASSERT_TRUE(out.failure.has_value());
    EXPECT_EQ(out.failure->kind, c.kind);
    EXPECT_EQ(out.failure->phase, c.phase);
    EXPECT_EQ(out.failure->url, "http://127.0.0.1:" + port + "/status");
    EXPECT_EQ(out.refused(), c.refused);
    EXPECT_EQ(out.message, failure_message(*out.failure));
  }
}

}  // namespace
}  // namespace qv::session_outcome_test
