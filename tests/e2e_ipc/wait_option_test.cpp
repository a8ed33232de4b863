// --wait SECONDS: while the desktop application is not up yet, port discovery and a refused
// connection are tried again until the time is spent; nothing is sent twice.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "e2e_ipc/ipc_fixture.hpp"
#include "support/checks.hpp"
#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::wait_option_test {
namespace {

using WaitOption = IpcSocketTest;

TEST_F(WaitOption, ApplicationStartedLateIsFound) {
  ProcessResult r;
  std::thread cli([&] { r = run_cli({"--wait", "10", "status"}); });
  std::this_thread::sleep_for(1s);
  std::optional<Standin> app;
  app.emplace(std::vector<std::string>{}, Env{}, socket_);
  cli.join();
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  const std::optional<Echo> echo = parse_echo(r.out);
  ASSERT_TRUE(echo) << r.out;
  EXPECT_EQ(echo->header("host"), "127.0.0.1:" + app->port_text());
  EXPECT_GE(r.elapsed, 900ms);
}

// Once the time is spent, the last failure is reported exactly as without --wait.
TEST_F(WaitOption, GivesUpAfterTheTimeWithTodaysFailure) {
  const ProcessResult no_socket = run_cli({"--wait", "2", "status"});
  EXPECT_TRUE(is_port_failure(no_socket));
  EXPECT_GE(no_socket.elapsed, 1900ms);
  EXPECT_LT(no_socket.elapsed, 4000ms);

  const ProcessResult refused = run_cli({"--wait", "1", "--port", std::to_string(unused_port()), "status"});
  std::string message;
  EXPECT_TRUE(is_request_failure(refused, &message));
  EXPECT_NE(message.find("kind=connect"), std::string::npos) << message;
  EXPECT_GE(refused.elapsed, 900ms);
}

// A connection that was accepted may have taken the request: it is never tried again.
TEST_F(WaitOption, NeverSendsTwice) {
  Standin app({"--close-early"}, {}, socket_);
  const ProcessResult r = run_cli({"--wait", "5", "env", "start", "--env-id", "1"});
  EXPECT_TRUE(is_request_failure(r)) << r.describe();
  EXPECT_LT(r.elapsed, 2000ms);
  settle();
  EXPECT_EQ(app.http_requests(), 1) << app.log();
}

}  // namespace
}  // namespace qvtest::wait_option_test
