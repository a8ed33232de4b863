// The env profile commands and batch setters end to end: what reaches the desktop application
// (method, path, body bytes, GET routes included) and the local failures that stop a run.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shared_standin.hpp"

namespace qvtest::env_profile_e2e_test {
namespace {

class EnvProfileE2e : public SharedStandin {};

TEST_F(EnvProfileE2e, SendExactlyTheBuiltRequest) {
  struct Sent {
    std::vector<std::string> args;
    std::string method;
    std::string path;
    std::string body;
  };
  const std::vector<Sent> cases = {
      {{"env", "list", "--page-no", "2", "--group-id", "7"}, "POST", "/api/env/page",
       R"({"groupId":7,"pageNo":2,"pageSize":10})"},
      {{"env", "create-quick", "--json-data", R"({"proxy":{"proxyProvider":"0"}})", "--proxy-ip", "127.0.0.1"},
       "POST", "/api/env/create/quick",
       R"({"browserTypeId":1,"operatorSystemId":1,"proxy":{"proxyIp":"127.0.0.1","proxyProvider":"0"},"quantity":1})"},
      {{"env", "create-advanced", "--json-data", R"({"envName":"é","browserTypeId":1})"}, "POST",
       "/api/env/create/advanced", R"({"browserTypeId":1,"envName":"é"})"},
      {{"env", "delete", "-i", "1", "-i", "2"}, "POST", "/api/env/removeToRecycleBin/batch", R"({"envIds":["1","2"]})"},
      // GET routes of env carry their body
      {{"env", "ua-versions"}, "GET", "/api/env/advanced/ua/versions", "{}"},
      {{"env", "platform-list", "--json-data", R"({"a":1})"}, "GET", "/api/system/platform/list", R"({"a":1})"},
      {{"env", "fingerprint-refresh", "--env-id", "1", "--advanced-setting", R"({"a":1})", "--json-data",
        R"({"advancedSetting":{"a":0,"b":2},"uniqueId":null})"},
       "POST", "/api/env/fingerprint/refresh", R"({"advancedSetting":{"a":1,"b":2},"envId":"1","uniqueId":null})"},
      {{"env", "set-group", "-i", "1001", "-i", "1002", "--group-name", "g"}, "POST", "/api/env/setGroup/batch",
       R"({"envIds":["1001","1002"],"groupName":"g"})"},
      {{"env", "set-proxy", "--json-data", "[1,2]", "--env-ids", "5", "--proxy-port", "8888"}, "POST",
       "/api/env/setProxy/batch", R"({"envIds":["5"],"proxy":{"proxyPort":8888}})"},
      {{"env", "set-remark", "--unique-ids", "SN001", "--env-remark", ""}, "POST", "/api/env/setRemark/batch",
       R"({"envRemark":"","uniqueIds":["SN001"]})"},
  };
  for (const Sent& c : cases) {
    const std::optional<Echo> echo = expect_sent(c.args, c.method, c.path, c.body);
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->header("content-type"), "application/json");
  }
}

TEST_F(EnvProfileE2e, RefusedRunsSendNothing) {
  struct Refused {
    std::vector<std::string> args;
    std::string err;  // the exact line, or the start of the parser's message
    bool exact;
  };
  const std::vector<Refused> cases = {
      {{"env", "fingerprint-refresh", "--env-id", "1", "--unique-id", "SN1"},
       "Error: env fingerprint-refresh accepts exactly one of `envId` or `uniqueId`; do not pass both\n", true},
      {{"env", "set-group", "--group-name", "g"},
       "Error: env set-group requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or include "
       "one of them in --json-data\n",
       true},
      {{"env", "info", "--json-data", R"({"envId":null})"},
       "Error: env info requires `envId`; pass --env-id or include it in --json-data\n", true},
      {{"env", "fingerprint-refresh", "--advanced-setting", "[1]"},
       "error: invalid value '[1]' for '--advanced-setting <ADVANCED_SETTING>': expected a JSON object\n", false},
      {{"env", "set-proxy", "-i", "1"}, "error: unexpected argument '-i' found\n", false},
      {{"env", "set-proxy", "--proxy-port", "65536"}, "error: invalid value '65536' for '--proxy-port <PROXY_PORT>'",
       false},
  };
  const int before = standin_->http_requests();
  for (const Refused& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(r.out, "");
    if (c.exact) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
  }
  settle();
  EXPECT_EQ(standin_->http_requests(), before) << standin_->log();
}

}  // namespace
}  // namespace qvtest::env_profile_e2e_test
