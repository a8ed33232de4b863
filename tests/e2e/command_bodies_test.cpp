// login and the env running-environment commands end to end: what reaches the desktop
// application (method, path, body bytes, bearer key) and the local failures that stop a run.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/checks.hpp"
#include "support/shared_standin.hpp"

namespace qvtest::command_bodies_test {
namespace {

class CommandBodies : public SharedStandin {};

struct Sent {
  std::vector<std::string> args;
  Env env;
  std::string method;
  std::string path;
  std::string body;
  std::string authorization = "none";
};

TEST_F(CommandBodies, SendExactlyTheBuiltRequest) {
  const std::vector<Sent> cases = {
      {{"login"}, {}, "POST", "/api/user/login", "{}"},
      {{"login", "--api-id", "id-1", "--api-key", kStandinKey}, {}, "POST", "/api/user/login",
       R"({"apiId":"id-1","apiKey":"k-123"})", "match"},
      {{"--api-key", kStandinKey, "login", "--api-id", "id-1"}, {}, "POST", "/api/user/login",
       R"({"apiId":"id-1","apiKey":"k-123"})", "match"},
      // the variable gives the bearer key only, never the body
      {{"login", "--api-id", "id-1"}, {{"QV_API_KEY", kStandinKey}}, "POST", "/api/user/login", R"({"apiId":"id-1"})",
       "match"},
      {{"login", "--api-id", "id-1", "--json-data", R"({"apiId":"old","keep":[1,2]})"}, {}, "POST",
       "/api/user/login", R"({"apiId":"id-1","keep":[1,2]})"},
      {{"login", "--api-id", "id-1", "--json-data", R"(["a"])"}, {}, "POST", "/api/user/login", R"(["a"])"},
      {{"env", "start", "--env-id", "123", "--is-headless", "true"}, {{"QV_API_KEY", kStandinKey}}, "POST",
       "/api/env/start", R"({"envId":"123","isHeadless":true})", "match"},
      {{"env", "start", "--sn", "SN001", "--args=-x --y=1"}, {}, "POST", "/api/env/start",
       R"({"args":"-x --y=1","uniqueId":"SN001"})"},
      {{"env", "start", "--json", R"({"envId":"1","isHeadless":false,"n":1e2})", "--is-headless", "true"}, {},
       "POST", "/api/env/start", R"({"envId":"1","isHeadless":true,"n":100.0})"},
      {{"env", "close", "--id", "9"}, {}, "POST", "/api/env/close", R"({"id":"9"})"},
      {{"env", "status", "--unique-id", "ü"}, {}, "POST", "/api/env/status", R"({"uniqueId":"ü"})"},
      {{"env", "close-all", "--json-data", "[1]"}, {}, "POST", "/api/env/closeAll", "[1]"},
      {{"env", "clear-cache", "--env-id", "5"}, {}, "POST", "/api/env/removeLocalCache",
       R"({"cookie":true,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true})"},
      {{"env", "clear-cache", "--env-id", "5", "--cookie", "false", "--remove-env-data", "true"}, {}, "POST",
       "/api/env/removeLocalCache",
       R"({"cookie":false,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true,"removeEnvData":true})"},
      {{"env", "screens"}, {}, "POST", "/api/env/getAllScreen", "{}"},
      {{"env", "arrange"}, {}, "POST", "/api/env/arrangeWindows", "{}"},
      {{"env", "processes", "--json-data", R"({"big":18446744073709551615,"neg":-9223372036854775808})"}, {}, "POST",
       "/api/env/getAllProcessIds", R"({"big":18446744073709551615,"neg":-9223372036854775808})"},
      {{"env", "debug-info"}, {}, "POST", "/api/env/getAllDebugInfo", "{}"},
  };
  for (const Sent& c : cases) {
    const std::optional<Echo> echo = expect_sent(c.args, c.method, c.path, c.body, c.env);
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->header("content-type"), "application/json");
    EXPECT_EQ(echo->authorization, c.authorization);
  }
}

TEST_F(CommandBodies, LocalFailuresStopBeforeTheRequest) {
  struct Refused {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Refused> cases = {
      {{"env", "clear-cache", "--json-data", "[]"}, "Error: env clear-cache payload must be a JSON object\n"},
      {{"login", "--json-data", "not json"},
       "Error: invalid JSON for --json-data: parse error at line 1, column 2: syntax error while parsing value - "
       "invalid literal; last read: 'no'\n"},
      {{"env", "start", "--json-data", ""},
       "Error: invalid JSON for --json-data: parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal\n"},
  };
  const int before = standin_->http_requests();
  for (const Refused& c : cases) {
    const ProcessResult r = run(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(standin_->http_requests(), before);
}

TEST_F(CommandBodies, UsageErrorsSendNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"env", "start", "--is-headless"},
      {"env", "start", "--is-headless", "yes"},
      {"env", "start", "--args", "-x"},
      {"env", "close", "--sn", "a", "--unique-id", "b"},
      {"env", "close-all", "--env-id", "1"},
      {"env", "clear-cloud-cache-typo"},
      {"env"},
  };
  const int before = standin_->http_requests();
  for (const auto& args : cases) {
    const ProcessResult r = run(args);
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  }
  EXPECT_EQ(standin_->http_requests(), before);
}

}  // namespace
}  // namespace qvtest::command_bodies_test
