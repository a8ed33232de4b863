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

// A row of a table of runs that each send exactly one request: the stand-in's echo shows this
// method, path and body, a JSON content type, and this authorization ("none", "match" for
// kStandinKey, "other").
struct SendsRequest {
  std::vector<std::string> args;
  std::string method;
  std::string path;
  std::string body;
  Env env = {};
  std::string authorization = "none";
};

// Whether a row's stderr text is all of stderr or how it begins.
enum class ErrText { whole, start };

// A row of a table of runs stopped before anything is sent: the exit status, nothing on stdout
// and this on stderr.
struct StopsBeforeSending {
  std::vector<std::string> args;
  std::string err;
  int exit_code = 2;
  ErrText err_is = ErrText::whole;
};

// A command line the parser refuses: exit 2 and its "error: " message.
inline StopsBeforeSending refused_by_the_parser(std::vector<std::string> args) {
  return {std::move(args), "error: ", 2, ErrText::start};
}

class SharedStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    standin_ = std::make_unique<Standin>(std::vector<std::string>{}, Env{{"QV_STANDIN_EXPECT_KEY", kStandinKey}});
  }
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

  // Every row sent as it says; a failure names the row's command line.
  static void expect_each_sent(const std::vector<SendsRequest>& rows);

  // Every row stopped as it says, and no request reached the stand-in meanwhile.
  static void expect_none_sent(const std::vector<StopsBeforeSending>& rows);

  static inline std::unique_ptr<Standin> standin_;
};

}  // namespace qvtest
