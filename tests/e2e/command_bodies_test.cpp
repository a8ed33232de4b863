// login and the env running-environment commands end to end: what reaches the desktop
// application (method, path, body bytes, bearer key) and the local failures that stop a run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/checks.hpp"
#include "support/shared_standin.hpp"

namespace qvtest::command_bodies_test {
namespace {

class CommandBodies : public SharedStandin {};

TEST_F(CommandBodies, SendExactlyTheBuiltRequest) {
  const Env key = {{"QV_API_KEY", kStandinKey}};
  expect_each_sent({
      {{"login"}, "POST", "/api/user/login", "{}"},
      {{"login", "--api-id", "id-1", "--api-key", kStandinKey},
       "POST",
       "/api/user/login",
       R"({"apiId":"id-1","apiKey":"k-123"})",
       {},
       "match"},
      {{"--api-key", kStandinKey, "login", "--api-id", "id-1"},
       "POST",
       "/api/user/login",
       R"({"apiId":"id-1","apiKey":"k-123"})",
       {},
       "match"},
      // the variable gives the bearer key only, never the body
      {{"login", "--api-id", "id-1"}, "POST", "/api/user/login", R"({"apiId":"id-1"})", key, "match"},
      {{"login", "--api-id", "id-1", "--json-data", R"({"apiId":"old","keep":[1,2]})"},
       "POST",
       "/api/user/login",
       R"({"apiId":"id-1","keep":[1,2]})"},
      {{"login", "--api-id", "id-1", "--json-data", R"(["a"])"}, "POST", "/api/user/login", R"(["a"])"},
      {{"env", "start", "--env-id", "123", "--is-headless", "true"},
       "POST",
       "/api/env/start",
       R"({"envId":"123","isHeadless":true})",
       key,
       "match"},
      {{"env", "start", "--sn", "SN001", "--args=-x --y=1"},
       "POST",
       "/api/env/start",
       R"({"args":"-x --y=1","uniqueId":"SN001"})"},
      {{"env", "start", "--json", R"({"envId":"1","isHeadless":false,"n":1e2})", "--is-headless", "true"},
       "POST",
       "/api/env/start",
       R"({"envId":"1","isHeadless":true,"n":100.0})"},
      {{"env", "close", "--id", "9"}, "POST", "/api/env/close", R"({"id":"9"})"},
      {{"env", "status", "--unique-id", "ü"}, "POST", "/api/env/status", R"({"uniqueId":"ü"})"},
      {{"env", "close-all", "--json-data", "[1]"}, "POST", "/api/env/closeAll", "[1]"},
      {{"env", "clear-cache", "--env-id", "5"},
       "POST",
       "/api/env/removeLocalCache",
       R"({"cookie":true,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true})"},
      {{"env", "clear-cache", "--env-id", "5", "--cookie", "false", "--remove-env-data", "true"},
       "POST",
       "/api/env/removeLocalCache",
       R"({"cookie":false,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true,"removeEnvData":true})"},
      {{"env", "screens"}, "POST", "/api/env/getAllScreen", "{}"},
      {{"env", "arrange"}, "POST", "/api/env/arrangeWindows", "{}"},
      {{"env", "processes", "--json-data", R"({"big":18446744073709551615,"neg":-9223372036854775808})"},
       "POST",
       "/api/env/getAllProcessIds",
       R"({"big":18446744073709551615,"neg":-9223372036854775808})"},
      {{"env", "debug-info"}, "POST", "/api/env/getAllDebugInfo", "{}"},
  });
}

TEST_F(CommandBodies, LocalFailuresStopBeforeTheRequest) {
  expect_none_sent({
      {{"env", "clear-cache", "--json-data", "[]"}, "Error: env clear-cache payload must be a JSON object\n"},
      {{"login", "--json-data", "not json"},
       "Error: invalid JSON for --json-data: parse error at line 1, column 2: syntax error while parsing value - "
       "invalid literal; last read: 'no'\n"},
      {{"env", "start", "--json-data", ""},
       "Error: invalid JSON for --json-data: parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal\n"},
  });
}

TEST_F(CommandBodies, UsageErrorsSendNothing) {
  expect_none_sent({
      refused_by_the_parser({"env", "start", "--is-headless"}),
      refused_by_the_parser({"env", "start", "--is-headless", "yes"}),
      refused_by_the_parser({"env", "start", "--args", "-x"}),
      refused_by_the_parser({"env", "close", "--sn", "a", "--unique-id", "b"}),
      refused_by_the_parser({"env", "close-all", "--env-id", "1"}),
      refused_by_the_parser({"env", "clear-cloud-cache-typo"}),
      refused_by_the_parser({"env"}),
  });
}

}  // namespace
}  // namespace qvtest::command_bodies_test
