// Requests that get no usable answer: one failure object on stdout, exit 2.
#include <gtest/gtest.h>

#include "support/checks.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::request_failure_test {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(RequestFailure, NothingListening) {
  const std::string port = std::to_string(unused_port());
  auto r = run_cli({"--port", port, "status"});
  std::string message;
  ASSERT_TRUE(is_request_failure(r, &message));
  EXPECT_TRUE(contains(message, "kind=connect")) << message;
  EXPECT_TRUE(contains(message, "Connection refused")) << message;
  EXPECT_TRUE(contains(message, "http://127.0.0.1:" + port + "/status")) << message;
}

// Port 0 is taken as given and the request then fails.
TEST(RequestFailure, PortZero) {
  EXPECT_TRUE(is_request_failure(run_cli({"--port", "0", "status"})));
  EXPECT_TRUE(is_request_failure(run_cli({"status"}, {{"QV_PORT", "0"}})));
}

TEST(RequestFailure, TimeoutZeroLeavesNoTime) {
  Standin standin;
  auto r = run_cli({"--port", standin.port_text(), "--timeout", "0", "status"});
  std::string message;
  ASSERT_TRUE(is_request_failure(r, &message));
  EXPECT_TRUE(contains(message, "kind=timeout")) << message;
}

TEST(RequestFailure, SlowHeadHitsTheLimit) {
  Standin standin({"--delay-head-ms", "3000"});
  auto r = run_cli({"--port", standin.port_text(), "status", "--timeout", "1"});
  std::string message;
  ASSERT_TRUE(is_request_failure(r, &message));
  EXPECT_TRUE(contains(message, "kind=timeout")) << message;
  EXPECT_GE(r.elapsed, 900ms);
  EXPECT_LT(r.elapsed, 2500ms);
}

// A head followed by a body that never completes is a failure, not an empty success: printing
// an empty line with exit 0 would pass a half-received answer off as a complete one.
TEST(RequestFailure, BodyStallsAfterTheHead) {
  Standin standin({"--stall-body"});
  auto r = run_cli({"--port", standin.port_text(), "--timeout", "1", "status"});
  ASSERT_TRUE(is_request_failure(r));
  EXPECT_LT(r.elapsed, 3000ms);
}

TEST(RequestFailure, ConnectionClosedWithoutAnswer) {
  Standin standin({"--close-early"});
  auto r = run_cli({"--port", standin.port_text(), "status"});
  EXPECT_TRUE(is_request_failure(r));
  EXPECT_EQ(standin.http_requests(), 1) << standin.log();
}

// A key that cannot be a header value must not be sent at all (it would split the request) and
// must not surface in any message.
TEST(RequestFailure, KeyWithLineBreakIsRefusedUnsent) {
  Standin standin;
  for (std::string key : {"sekret-7Qx\nX-Injected: 1", "sekret-7Qx\r\nX-Injected: 1"}) {
    SCOPED_TRACE(key.size());
    auto r = run_cli({"--port", standin.port_text(), "status"}, {{"QV_API_KEY", key}});
    EXPECT_TRUE(is_request_failure(r));
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_FALSE(contains(text, "sekret-7Qx")) << text;
      EXPECT_FALSE(contains(text, "X-Injected")) << text;
    }
  }
  EXPECT_EQ(standin.http_requests(), 0) << standin.log();
  EXPECT_FALSE(contains(standin.log(), "sekret-7Qx")) << standin.log();
}

// Writing into a closed pipe must end in an exit status, not death by SIGPIPE.
TEST(RequestFailure, ClosedStdoutIsNotFatal) {
  Standin standin;
  const std::vector<std::vector<std::string>> cases = {
      {"--port", standin.port_text(), "status"},            // printing an answer
      {"--port", std::to_string(unused_port()), "status"},  // printing a failure object
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    auto r = run_cli(args, {}, kDefaultTimeout, StdoutMode::ClosedPipe);
    EXPECT_EQ(r.term_signal, 0) << r.describe();
    EXPECT_EQ(r.exit_code, 2) << r.describe();
  }
}

}  // namespace
}  // namespace qvtest::request_failure_test
