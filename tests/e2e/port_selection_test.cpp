// Which port a run talks to when --port and QV_PORT are given (the IPC socket is never reached
// here; see the serial IPC suite for that).
#include <gtest/gtest.h>

#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::port_selection_test {
namespace {

TEST(PortSelection, FlagBeatsVariableAndVariableFormsAreRead) {
  Standin wanted;
  Standin other;
  const std::string w = wanted.port_text();
  const std::string o = other.port_text();
  struct Case {
    std::vector<std::string> args;
    Env env;
  };
  const std::vector<Case> cases = {
      {{"--port", w, "status"}, {{"QV_PORT", o}}},
      {{"status", "--port", w}, {{"QV_PORT", o}}},
      {{"status"}, {{"QV_PORT", w}}},
      {{"status"}, {{"QV_PORT", "+" + w}}},
      {{"status"}, {{"QV_PORT", "00" + w}}},
      {{"status"}, {{"QV_PORT", "+0" + w}}},
  };
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " QV_PORT=" + c.env.at("QV_PORT"));
    auto r = run_cli(c.args, c.env);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    auto echo = parse_echo(r.out);
    ASSERT_TRUE(echo) << r.out;
    EXPECT_EQ(echo->header("host"), "127.0.0.1:" + w);
    EXPECT_EQ(wanted.http_requests(), ++expected) << wanted.log();
  }
  EXPECT_EQ(other.http_requests(), 0) << other.log();
}

}  // namespace
}  // namespace qvtest::port_selection_test
