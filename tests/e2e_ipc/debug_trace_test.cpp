// QV_DEBUG: a trace on stderr saying where the port came from and why each earlier source was
// passed over, the request with the key redacted, and the answer; stdout stays the answer.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_ipc/ipc_fixture.hpp"
#include "support/checks.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::debug_trace_test {
namespace {

using DebugTrace = IpcSocketTest;

constexpr std::string_view kPrefix = "qv-cli: debug: ";

// Every stderr line is a trace line, except the error line a failed run ends with.
::testing::AssertionResult only_trace_lines(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(kPrefix) && !line.starts_with("Error: ")) {
      return ::testing::AssertionFailure() << "not a trace line: " << line;
    }
  }
  return ::testing::AssertionSuccess();
}

bool has_line(const std::string& err, const std::string& line) {
  return err.find(std::string(kPrefix) + line + "\n") != std::string::npos;
}

TEST_F(DebugTrace, SaysWhyEachPortSourceWasPassedOver) {
  Standin http;
  const std::string p = http.port_text();
  const std::string socket = "IPC socket \"" + socket_ + "\"";
  struct Case {
    const char* name;
    std::vector<std::string> standin_flags;  // empty with no_socket: no stand-in at the socket
    bool no_socket;
    bool stale;
    std::vector<std::string> args;
    Env env;
    std::vector<std::string> lines;
    bool found;
  };
  const std::vector<Case> cases = {
      {"flag",
       {},
       true,
       false,
       {"--port", p, "status"},
       {{"QV_PORT", "1"}},
       {"port discovery: port " + p + " from --port"},
       true},
      {"valid QV_PORT",
       {},
       true,
       false,
       {"status"},
       {{"QV_PORT", p}},
       {"port discovery: --port not given", "port discovery: port " + p + " from QV_PORT"},
       true},
      {"rejected QV_PORT",
       {"--ipc-answer", "{\"port\":" + p + "}"},
       false,
       false,
       {"status"},
       {{"QV_PORT", "abc"}},
       {"port discovery: QV_PORT rejected: \"abc\"", "port discovery: port " + p + " from the " + socket},
       true},
      {"socket missing",
       {},
       true,
       false,
       {"status"},
       {},
       {"port discovery: QV_PORT not set", "port discovery: " + socket + ": no such file"},
       false},
      {"socket stale",
       {},
       true,
       true,
       {"status"},
       {},
       {"port discovery: " + socket + ": connection refused (nobody listens)"},
       false},
      {"socket silent",
       {"--ipc-silent"},
       false,
       false,
       {"status"},
       {},
       {"port discovery: " + socket + ": no answer within 2000 ms"},
       false},
      {"wrong answer",
       {"--ipc-answer", "{\"port\":\"x\"}\n"},
       false,
       false,
       {"status"},
       {},
       {"port discovery: " + socket + ": answer not valid (13 bytes): \"{\\x22port\\x22:\\x22x\\x22}\\x0a\""},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Standin> app;
    if (!c.no_socket) app.emplace(c.standin_flags, Env{}, socket_);
    if (c.stale) make_stale_socket();
    Env env = c.env;
    env["QV_DEBUG"] = "1";
    const ProcessResult traced = run_cli(c.args, env);
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(traced.err, line)) << traced.err;
    EXPECT_TRUE(has_line(traced.err, "qv-cli 0.1.0")) << traced.err;
    EXPECT_TRUE(only_trace_lines(traced.err));
    if (c.found) {
      EXPECT_EQ(traced.exit_code, 0) << traced.describe();
    } else {
      EXPECT_TRUE(traced.err.ends_with(kPortFailureLine)) << traced.err;
      EXPECT_EQ(traced.exit_code, 2);
    }
    app.reset();
    ::unlink(socket_.c_str());
  }
}

// The trace shows the request with the key redacted and the answer's status line and sizes;
// stdout and the exit status are those of the same run without it.
TEST_F(DebugTrace, ShowsTheExchangeButNeverTheKey) {
  const std::string key = "Zq9XwV7pLkM3";
  Standin app({"--status", "404"}, {}, socket_);
  const std::vector<std::string> args = {"env", "start", "--env-id", "7", "--api-key", key};
  const ProcessResult plain = run_cli(args);
  const ProcessResult traced = run_cli(args, {{"QV_DEBUG", "yes"}});
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.exit_code, plain.exit_code);
  for (const std::string line : {"request: POST /api/env/start HTTP/1.1", "request: Authorization: Bearer <redacted>",
                                 "request: body 13 bytes", "answer: HTTP/1.1 404 Not Found, 2 headers, after "}) {
    EXPECT_NE(traced.err.find(std::string(kPrefix) + line), std::string::npos) << line << "\n" << traced.err;
  }
  // Not even a part of the key.
  for (std::size_t at = 0; at + 4 <= key.size(); ++at) {
    EXPECT_EQ(traced.err.find(key.substr(at, 4)), std::string::npos) << traced.err;
  }
  EXPECT_TRUE(only_trace_lines(traced.err));
}

// The words that mean off, in any case, leave it off; any other value turns it on.
TEST_F(DebugTrace, OffUnlessSetToSomething) {
  for (const Env& env :
       {Env{}, Env{{"QV_DEBUG", ""}}, Env{{"QV_DEBUG", "0"}}, Env{{"QV_DEBUG", "false"}}, Env{{"QV_DEBUG", "no"}},
        Env{{"QV_DEBUG", "off"}}, Env{{"QV_DEBUG", "OFF"}}, Env{{"QV_DEBUG", "False"}}}) {
    const ProcessResult r = run_cli({"status"}, env);
    EXPECT_TRUE(is_port_failure(r)) << r.describe();
  }
}

// A failed exchange gets a line saying where it ended and after how long; the run's output is
// that of the same run without the trace.
TEST_F(DebugTrace, SaysWhereAFailedExchangeEnded) {
  const std::vector<std::string> args = {"--port", std::to_string(unused_port()), "status"};
  const ProcessResult plain = run_cli(args);
  const ProcessResult traced = run_cli(args, {{"QV_DEBUG", "true"}});
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.exit_code, 2);
  EXPECT_NE(traced.err.find(std::string(kPrefix) + "request failed in connect after "), std::string::npos)
      << traced.err;
  EXPECT_TRUE(only_trace_lines(traced.err));
}

}  // namespace
}  // namespace qvtest::debug_trace_test
