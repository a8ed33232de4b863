// --wait SECONDS: while the desktop application is not up yet, port discovery and a refused
// connection are tried again until the time is spent; nothing is sent twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_ipc/ipc_fixture.hpp"
#include "support/checks.hpp"
#include "support/echo.hpp"
#include "support/live_process.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::wait_option_test {
namespace {

using WaitOption = IpcSocketTest;

// The application starts only once the run has looked for it in vain and is waiting (its trace
// says so), and is then found.
TEST_F(WaitOption, ApplicationStartedLateIsFound) {
  LiveProcess run(QV_CLI_PATH, {"qv-cli", "--wait", "10", "status"}, {{"QV_IPC_SOCKET", socket_}, {"QV_DEBUG", "1"}},
                  LiveProcess::Stderr::Collect);
  ASSERT_TRUE(run.wait_for_stderr("qv-cli: debug: port discovery: trying again (--wait)\n")) << run.stderr_text();
  const Standin app({}, {}, socket_);
  const std::optional<std::string> out = run.read_line();
  const LiveProcess::Ended ended = run.wait();
  ASSERT_EQ(ended.exit_code, 0) << run.stderr_text();
  ASSERT_TRUE(out) << run.stderr_text();
  const std::optional<Echo> echo = parse_echo(*out + "\n");
  ASSERT_TRUE(echo) << *out;
  EXPECT_EQ(echo->header("host"), "127.0.0.1:" + app.port_text());
  // Found by asking again after the failed look, not by a first look that came late.
  const std::string trace = run.stderr_text();
  const std::size_t again = trace.find("port discovery: trying again (--wait)");
  const std::size_t found = trace.find("port discovery: port " + app.port_text() + " from the IPC socket");
  ASSERT_NE(found, std::string::npos) << trace;
  EXPECT_LT(again, found) << trace;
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
  EXPECT_EQ(app.http_requests(), 1) << app.log();
}

// The wait ends on time whatever its last try meets: that try's limits are cut to the time left.
TEST_F(WaitOption, EndsOnTimeWhateverTheLastTryMeets) {
  {
    // Each question takes the socket's whole limit. The limit is more than half the wait: the
    // first try takes all of it, and a second one left uncut would end well past the wait.
    Standin app({"--ipc-silent"}, {}, socket_);
    const ProcessResult silent = run_with_short_ipc_limit({"--wait", "1", "status"}, 800ms);
    EXPECT_TRUE(is_port_failure(silent)) << silent.describe();
    EXPECT_GE(silent.elapsed, 900ms);
    EXPECT_LT(silent.elapsed, 1500ms);
  }
#if defined(__linux__)
  // An HTTP listener whose queue is full: the system drops further connection requests, so
  // connecting waits; with --wait it waits no longer than the wait, not the whole --timeout.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> queued;
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    queued.push_back(fd);
  }
  // With a backlog of 0 one connection waiting to be accepted fills the queue, and it makes the
  // listener readable.
  pollfd queue{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&queue, 1, 5000), 1) << "no connection reached the listener's queue";
  const ProcessResult full =
      run_cli({"--wait", "2", "--timeout", "6", "--port", std::to_string(ntohs(address.sin_port)), "status"});
  std::string message;
  EXPECT_TRUE(is_request_failure(full, &message)) << full.describe();
  EXPECT_NE(message.find("kind=timeout"), std::string::npos) << message;
  EXPECT_NE(message.find("phase=\"connect\""), std::string::npos) << message;
  EXPECT_LT(full.elapsed, 2500ms);
  for (const int fd : queued) ::close(fd);
  ::close(listener);
#endif
}

}  // namespace
}  // namespace qvtest::wait_option_test
