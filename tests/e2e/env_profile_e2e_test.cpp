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
  expect_each_sent({
      {{"env", "list", "--page-no", "2", "--group-id", "7"},
       "POST",
       "/api/env/page",
       R"({"groupId":7,"pageNo":2,"pageSize":10})"},
      {{"env", "create-quick", "--json-data", R"({"proxy":{"proxyProvider":"0"}})", "--proxy-ip", "127.0.0.1"},
       "POST",
       "/api/env/create/quick",
       R"({"browserTypeId":1,"operatorSystemId":1,"proxy":{"proxyIp":"127.0.0.1","proxyProvider":"0"},"quantity":1})"},
      {{"env", "create-advanced", "--json-data", R"({"envName":"é","browserTypeId":1})"},
       "POST",
       "/api/env/create/advanced",
       R"({"browserTypeId":1,"envName":"é"})"},
      {{"env", "delete", "-i", "1", "-i", "2"}, "POST", "/api/env/removeToRecycleBin/batch", R"({"envIds":["1","2"]})"},
      // GET routes of env carry their body
      {{"env", "ua-versions"}, "GET", "/api/env/advanced/ua/versions", "{}"},
      {{"env", "platform-list", "--json-data", R"({"a":1})"}, "GET", "/api/system/platform/list", R"({"a":1})"},
      {{"env", "fingerprint-refresh", "--env-id", "1", "--advanced-setting", R"({"a":1})", "--json-data",
        R"({"advancedSetting":{"a":0,"b":2},"uniqueId":null})"},
       "POST",
       "/api/env/fingerprint/refresh",
       R"({"advancedSetting":{"a":1,"b":2},"envId":"1","uniqueId":null})"},
      {{"env", "set-group", "-i", "1001", "-i", "1002", "--group-name", "g"},
       "POST",
       "/api/env/setGroup/batch",
       R"({"envIds":["1001","1002"],"groupName":"g"})"},
      {{"env", "set-proxy", "--json-data", "[1,2]", "--env-ids", "5", "--proxy-port", "8888"},
       "POST",
       "/api/env/setProxy/batch",
       R"({"envIds":["5"],"proxy":{"proxyPort":8888}})"},
      {{"env", "set-remark", "--unique-ids", "SN001", "--env-remark", ""},
       "POST",
       "/api/env/setRemark/batch",
       R"({"envRemark":"","uniqueIds":["SN001"]})"},
  });
}

TEST_F(EnvProfileE2e, RefusedRunsSendNothing) {
  expect_none_sent({
      {{"env", "fingerprint-refresh", "--env-id", "1", "--unique-id", "SN1"},
       "Error: env fingerprint-refresh accepts exactly one of `envId` or `uniqueId`; do not pass both\n"},
      {{"env", "set-group", "--group-name", "g"},
       "Error: env set-group requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or include "
       "one of them in --json-data\n"},
      {{"env", "info", "--json-data", R"({"envId":null})"},
       "Error: env info requires `envId`; pass --env-id or include it in --json-data\n"},
      // the parser's messages, by how they begin
      {{"env", "fingerprint-refresh", "--advanced-setting", "[1]"},
       "error: invalid value '[1]' for '--advanced-setting <ADVANCED_SETTING>': expected a JSON object\n",
       2,
       ErrText::start},
      {{"env", "set-proxy", "-i", "1"}, "error: unexpected argument '-i' found\n", 2, ErrText::start},
      {{"env", "set-proxy", "--proxy-port", "65536"},
       "error: invalid value '65536' for '--proxy-port <PROXY_PORT>'",
       2,
       ErrText::start},
  });
}

}  // namespace
}  // namespace qvtest::env_profile_e2e_test
