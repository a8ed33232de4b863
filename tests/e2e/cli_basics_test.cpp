// What the built binary does before any request: help, version and rejected command lines.
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::cli_basics_test {
namespace {

TEST(CliBasics, NoArgumentsShowsHelpOnStderr) {
  auto r = run_cli({});
  EXPECT_TRUE(r.exited()) << r.describe();
  EXPECT_EQ(r.exit_code, 2) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status"), std::string::npos) << r.err;
}

TEST(CliBasics, VersionGoesToStdout) {
  for (const char* flag : {"--version", "-V"}) {
    SCOPED_TRACE(flag);
    auto r = run_cli({flag});
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, "qv-cli 0.1.0\n");
    EXPECT_EQ(r.err, "");
  }
}

// A usage error ends the run before the port is settled: with a valid QV_PORT pointing at a
// live stand-in, any request would show up in its log.
TEST(CliBasics, RejectedCommandLinesSendNothing) {
  Standin standin;
  const Env env{{"QV_PORT", standin.port_text()}};
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "70000", "status"},
      {"status", "--port", "70000"},
      {"--port", "-1", "status"},
      {"--timeout", "x", "status"},
      {"frobnicate"},
      {"--port", "1234"},
      {"status", "--port", "1", "--port", "2"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    auto r = run_cli(args, env);
    EXPECT_TRUE(r.exited()) << r.describe();
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  EXPECT_EQ(standin.http_requests(), 0) << standin.log();
}

}  // namespace
}  // namespace qvtest::cli_basics_test
