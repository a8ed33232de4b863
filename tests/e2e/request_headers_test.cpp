// What arrives at the desktop application for `status`: method, path, headers, no body.
#include <gtest/gtest.h>

#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::request_headers_test {
namespace {

constexpr const char* kKey = "k-3f9a1c-secret";

// `status` never reads --json-data, so even invalid text there leaves the request bodiless.
TEST(RequestHeaders, StatusIsABodilessJsonPost) {
  Standin standin;
  const std::vector<std::vector<std::string>> cases = {
      {"status"},
      {"status", "--json-data", "not json"},
      {"--json-data", R"({"x":1})", "status"},
      {"status", "--json", R"({"x":1})"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = run_cli(args, {{"QV_PORT", standin.port_text()}});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.err, "");
    auto echo = parse_echo(r.out);
    ASSERT_TRUE(echo) << r.out;
    EXPECT_EQ(echo->method, "POST");
    EXPECT_EQ(echo->path, "/status");
    EXPECT_EQ(echo->header_count("content-type"), 1);
    EXPECT_EQ(echo->header("content-type"), "application/json");
    EXPECT_FALSE(echo->has_body);
    EXPECT_EQ(echo->body, "");
    EXPECT_EQ(echo->authorization, "none");
  }
}

// The stand-in answers "match" only for exactly "Bearer <kKey>"; the key itself is never echoed.
TEST(RequestHeaders, ApiKeySources) {
  Standin standin({}, {{"QV_STANDIN_EXPECT_KEY", kKey}});
  const std::string port = standin.port_text();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Env env;
    const char* authorization;
  };
  const std::vector<Case> cases = {
      {"no key anywhere", {"--port", port, "status"}, {}, "none"},
      {"QV_API_KEY", {"--port", port, "status"}, {{"QV_API_KEY", kKey}}, "match"},
      {"flag before the command", {"--api-key", kKey, "--port", port, "status"}, {}, "match"},
      {"flag after the command", {"--port", port, "status", "--api-key", kKey}, {}, "match"},
      {"flag beats QV_API_KEY", {"--port", port, "status", "--api-key", "wrong"}, {{"QV_API_KEY", kKey}}, "other"},
      {"empty flag beats QV_API_KEY", {"--port", port, "--api-key", "", "status"}, {{"QV_API_KEY", kKey}}, "none"},
      {"empty QV_API_KEY", {"--port", port, "status"}, {{"QV_API_KEY", ""}}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_cli(c.args, c.env);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    auto echo = parse_echo(r.out);
    ASSERT_TRUE(echo) << r.out;
    EXPECT_EQ(echo->authorization, c.authorization);
    EXPECT_EQ(r.out.find(kKey), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(standin.log().find(kKey), std::string::npos) << standin.log();
}

}  // namespace
}  // namespace qvtest::request_headers_test
