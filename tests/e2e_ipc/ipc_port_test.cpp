// Port discovery through the IPC socket. Each test has a socket path of its own, handed to
// qv-cli and the stand-in through QV_IPC_SOCKET and --ipc, so these run in parallel with
// everything else and never meet a running desktop application.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "e2e_ipc/ipc_fixture.hpp"
#include "support/checks.hpp"
#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::ipc_port_test {
namespace {

using IpcPort = IpcSocketTest;

std::optional<std::string> host_of(const ProcessResult& r) {
  auto echo = parse_echo(r.out);
  if (!echo) return std::nullopt;
  return echo->header("host");
}

TEST_F(IpcPort, PortComesFromTheSocket) {
  Standin app({}, {}, socket_);
  auto r = run_cli({"status"});
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  EXPECT_EQ(host_of(r), "127.0.0.1:" + app.port_text());
  EXPECT_EQ(app.ipc_requests(), 1) << app.log();
}

// QV_PORT texts that break the rule are skipped silently. Each is built from a second live
// port, so a lenient reading would send the request there instead of to the socket's port.
TEST_F(IpcPort, InvalidQvPortFallsThroughToTheSocket) {
  Standin app({}, {}, socket_);
  Standin decoy;
  const std::string d = decoy.port_text();
  for (const std::string& value : {" " + d, d + " ", d + "x", "++" + d, "-" + d, std::string("-1"),
                                   std::string("65536"), std::string(""), std::string("+"), d + ".0"}) {
    SCOPED_TRACE("QV_PORT='" + value + "'");
    auto r = run_cli({"status"}, {{"QV_PORT", value}});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(host_of(r), "127.0.0.1:" + app.port_text());
  }
  EXPECT_EQ(decoy.http_requests(), 0) << decoy.log();
}

TEST_F(IpcPort, FlagOrValidQvPortLeavesTheSocketAlone) {
  Standin app({}, {}, socket_);
  Standin chosen;
  for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, Env>>{
           {{"--port", chosen.port_text(), "status"}, {}},
           {{"status"}, {{"QV_PORT", chosen.port_text()}}},
       }) {
    auto r = run_cli(args, env);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(host_of(r), "127.0.0.1:" + chosen.port_text());
  }
  EXPECT_EQ(app.ipc_requests(), 0) << app.log();
  EXPECT_EQ(app.http_requests(), 0) << app.log();
}

// The port is settled before any command-specific work, so even a command whose body could
// not be built reports the missing port.
TEST_F(IpcPort, NoSocketFailsAtOnce) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"status"},
                                               {"login", "--json-data", "not json"},
                                               {"env", "start", "--json-data", "not json"},
                                               // the port is settled before a missing field or a refusal is looked at
                                               {"env", "info"},
                                               {"cloudphone", "upload"},
                                               {"cloudphone", "install-app"}}) {
    SCOPED_TRACE(args.front());
    auto r = run_cli(args);
    EXPECT_TRUE(is_port_failure(r));
    EXPECT_LT(r.elapsed, 1000ms);
  }
}

TEST_F(IpcPort, StaleSocketFailsAtOnce) {
  make_stale_socket();
  auto r = run_cli({"status"});
  EXPECT_TRUE(is_port_failure(r));
  EXPECT_LT(r.elapsed, 1000ms);
  ::unlink(socket_.c_str());
}

// A peer that never answers, and one that answers only once the client stops sending (which
// it never does), both cost the read limit: no less, and well short of a second one. (The
// limit is short here; the product's own, 2 s, is in the trace test's "socket silent".)
TEST_F(IpcPort, PeerWithoutAnAnswerFailsAfterTheReadLimit) {
  for (const char* mode : {"--ipc-silent", "--ipc-until-eof"}) {
    SCOPED_TRACE(mode);
    Standin app({mode}, {}, socket_);
    auto r = run_with_short_ipc_limit({"status"});
    EXPECT_TRUE(is_port_failure(r));
    EXPECT_GE(r.elapsed, kShortIpcLimit * 9 / 10);
    EXPECT_LT(r.elapsed, kShortIpcLimit * 2);
    EXPECT_EQ(app.http_requests(), 0) << app.log();
  }
}

// A listener that never accepts: once its queue is full a blocking connect would hang for ever.
// Every run still ends within the two limits (and a little time for the run itself).
TEST_F(IpcPort, ListenerThatNeverAcceptsCannotHangARun) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  socket_.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    auto r = run_with_short_ipc_limit({"status"});
    EXPECT_TRUE(is_port_failure(r));
    EXPECT_LT(r.elapsed, kShortIpcLimit * 2 + 500ms);
  }
  ::close(fd);
  ::unlink(socket_.c_str());
}

// Only the first 256 bytes are read; the rest of a longer answer leaves the JSON incomplete.
TEST_F(IpcPort, AnswerLongerThanOneReadFails) {
  Standin app({"--ipc-long"}, {}, socket_);
  auto r = run_cli({"status"});
  EXPECT_TRUE(is_port_failure(r));
  EXPECT_EQ(app.http_requests(), 0);
}

// The answer's forms, each served verbatim; a good one leads to the HTTP stand-in's port.
TEST_F(IpcPort, AnswerForms) {
  Standin http;
  const std::string p = http.port_text();
  struct Case {
    std::string answer;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {R"({"port":)" + p + "}", true},
      {R"({"port":)" + p + "}\n", true},
      {R"({"port":")" + p + "\"}\n", true},
      {R"({"port":"+)" + p + "\"}", true},
      {R"({"code":0,"port":)" + p + R"(,"msg":"ok"})", true},
      {" \n{\"port\":" + p + "} \r\n", true},
      {R"({"port":)" + p + ".0}", false},
      {R"({"port":)" + p + "e0}", false},
      {R"({"port":-1})", false},
      {R"({"port":null})", false},
      {R"({"port":true})", false},
      {R"({"port":[)" + p + "]}", false},
      {R"({"port":")" + p + " \"}", false},
      {R"({"port":""})", false},
      {R"({"code":0})", false},
      {p, false},
      {R"({"port":1}{"port":2})", false},
      {R"({"port":)" + p, false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    Standin app({"--ipc-answer", c.answer}, {}, socket_);
    auto r = run_cli({"status"});
    if (c.accepted) {
      EXPECT_EQ(r.exit_code, 0) << r.describe();
      EXPECT_EQ(host_of(r), "127.0.0.1:" + p);
    } else {
      EXPECT_TRUE(is_port_failure(r));
    }
    EXPECT_EQ(app.ipc_requests(), 1) << app.log();
  }
}

}  // namespace
}  // namespace qvtest::ipc_port_test
