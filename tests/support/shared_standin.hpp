#pragma once
// One stand-in for a whole test suite, and qv-cli runs pointed at it with --port.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest {

// The bearer key the shared stand-in checks: its echo says "match" for exactly this key.
inline constexpr const char* kStandinKey = "k-123";

class SharedStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = std::make_unique<Standin>(std::vector<std::string>{}, Env{{"QV_STANDIN_EXPECT_KEY", kStandinKey}}); }
  static void TearDownTestSuite() { standin_.reset(); }

  static ProcessResult run(std::vector<std::string> args, const Env& env = {}) {
    args.insert(args.begin(), {"--port", standin_->port_text()});
    return run_cli(args, env);
  }

  // A run that must succeed: exit 0, nothing on stderr, and the echo of what was received.
  static std::optional<Echo> sent(const std::vector<std::string>& args, const Env& env = {}) {
    const ProcessResult r = run(args, env);
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.err, "");
    std::optional<Echo> echo = parse_echo(r.out);
    EXPECT_TRUE(echo.has_value()) << r.out;
    return echo;
  }

  // A run that must send exactly this request; the echo comes back for further checks.
  static std::optional<Echo> expect_sent(const std::vector<std::string>& args, std::string_view method,
                                         std::string_view path, std::string_view body, const Env& env = {}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::optional<Echo> echo = sent(args, env);
    if (echo) {
      EXPECT_EQ(echo->method, method);
      EXPECT_EQ(echo->path, path);
      EXPECT_EQ(echo->body, body);
    }
    return echo;
  }

  static inline std::unique_ptr<Standin> standin_;
};

}  // namespace qvtest
