// The env profile commands, from command line to request plan: defaults, required keys,
// flags over --json-data, the proxy merge of create-quick and fingerprint-refresh's
// exactly-one target with its advanced-setting merge.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "plan_cases.hpp"

namespace qv::env_profile_commands_test {
namespace {

class EnvProfilePlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(EnvProfilePlans, Match) { expect_plan(GetParam()); }

const std::string kQuickDefaults = R"("browserTypeId":1,"operatorSystemId":1)";

INSTANTIATE_TEST_SUITE_P(
    ListAndCreate, EnvProfilePlans,
    ::testing::Values(
        PlanCase{{"env", "list"}, "POST", "/api/env/page", R"({"pageNo":1,"pageSize":10})"},
        PlanCase{{"env", "list", "--page-no", "2", "--group-id", "7"},
                 "POST",
                 "/api/env/page",
                 R"({"groupId":7,"pageNo":2,"pageSize":10})"},
        PlanCase{{"env", "list", "--json-data", R"({"pageSize":50,"envId":"1"})", "--page-size", "20", "--env-id", "2"},
                 "POST",
                 "/api/env/page",
                 R"({"envId":"2","pageNo":1,"pageSize":20})"},
        // defaults fill null, never another value
        PlanCase{{"env", "list", "--json-data", R"({"pageNo":null,"pageSize":"20"})"},
                 "POST",
                 "/api/env/page",
                 R"({"pageNo":1,"pageSize":"20"})"},
        PlanCase{{"env", "list", "--page-size", "5", "--env-name", "a", "--group-id", "18446744073709551615"},
                 "POST",
                 "/api/env/page",
                 R"({"envName":"a","groupId":18446744073709551615,"pageNo":1,"pageSize":5})"},
        PlanCase{{"env", "list", "--json-data", "[1]"}, "", "", "env list payload must be a JSON object"},

        PlanCase{{"env", "create-quick"}, "POST", "/api/env/create/quick", "{" + kQuickDefaults + R"(,"quantity":1})"},
        PlanCase{{"env", "create-quick", "--quantity", "0", "--browser-type-id", "2", "--group-id", "9"},
                 "POST",
                 "/api/env/create/quick",
                 R"({"browserTypeId":2,"groupId":9,"operatorSystemId":1,"quantity":0})"},
        // proxy flags merge into a proxy object from --json-data member by member
        PlanCase{
            {"env", "create-quick", "--json-data", R"({"proxy":{"proxyProvider":"0","proxyIp":"old"}})", "--proxy-ip",
             "127.0.0.1", "--proxy-port", "8888"},
            "POST",
            "/api/env/create/quick",
            R"({"browserTypeId":1,"operatorSystemId":1,"proxy":{"proxyIp":"127.0.0.1","proxyPort":8888,"proxyProvider":"0"},"quantity":1})"},
        PlanCase{{"env", "create-quick", "--json-data", R"({"proxy":{"proxyProvider":"0"},"quantity":3})"},
                 "POST",
                 "/api/env/create/quick",
                 "{" + kQuickDefaults + R"(,"proxy":{"proxyProvider":"0"},"quantity":3})"},
        PlanCase{{"env", "create-quick", "--json-data", R"({"proxy":"none"})", "--proxy-id", "5"},
                 "POST",
                 "/api/env/create/quick",
                 "{" + kQuickDefaults + R"(,"proxy":{"proxyId":5},"quantity":1})"},
        PlanCase{{"env", "create-quick", "--proxy-provider", "0", "--ip-monitor", "false"},
                 "POST",
                 "/api/env/create/quick",
                 "{" + kQuickDefaults + R"(,"proxy":{"ipMonitor":false,"proxyProvider":"0"},"quantity":1})"},
        PlanCase{{"env", "create-quick", "--proxy-ip", "1.2.3.4", "--json-data", "\"x\""},
                 "",
                 "",
                 "env create-quick payload must be a JSON object"},

        // JSON body only: sent as given, of any kind
        PlanCase{{"env", "create-advanced"}, "POST", "/api/env/create/advanced", "{}"},
        PlanCase{{"env", "create-advanced", "--json-data", R"({"envName":"a","browserTypeId":1})"},
                 "POST",
                 "/api/env/create/advanced",
                 R"({"browserTypeId":1,"envName":"a"})"},
        PlanCase{{"env", "update"}, "POST", "/api/env/update", "{}"},
        PlanCase{{"env", "update", "--json-data", "[1]"}, "POST", "/api/env/update", "[1]"}));

const std::string kDeleteMessage = "env delete requires `envIds`; pass --env-ids/-i or include it in --json-data";

INSTANTIATE_TEST_SUITE_P(
    DeleteAndLookups, EnvProfilePlans,
    ::testing::Values(
        PlanCase{{"env", "delete", "-i", "1", "--env-ids", "2"},
                 "POST",
                 "/api/env/removeToRecycleBin/batch",
                 R"({"envIds":["1","2"]})"},
        PlanCase{{"env", "delete", "-i", "c", "--remove-env-data", "false", "--json-data", R"({"envIds":["a","b"]})"},
                 "POST",
                 "/api/env/removeToRecycleBin/batch",
                 R"({"envIds":["c"],"removeEnvData":false})"},
        PlanCase{{"env", "delete", "--remove-env-data", "true"}, "", "", kDeleteMessage},
        PlanCase{{"env", "delete", "--json-data", R"({"envIds":[]})"}, "", "", kDeleteMessage},
        PlanCase{{"env", "delete", "--json-data", R"({"envIds":"1"})"}, "", "", kDeleteMessage},
        // uniqueIds is no alternative here
        PlanCase{{"env", "delete", "--json-data", R"({"uniqueIds":["1"]})"}, "", "", kDeleteMessage},

        PlanCase{{"env", "info", "--env-id", "42"}, "POST", "/api/env/detail", R"({"envId":"42"})"},
        PlanCase{{"env", "info", "--json-data", R"({"envId":123})"}, "POST", "/api/env/detail", R"({"envId":123})"},
        PlanCase{{"env", "info", "--env-id", ""}, "POST", "/api/env/detail", R"({"envId":""})"},
        PlanCase{{"env", "info", "--json-data", R"({"envId":null})"},
                 "",
                 "",
                 "env info requires `envId`; pass --env-id or include it in --json-data"},
        PlanCase{{"env", "info", "--json-data", "[]"}, "", "", "env info payload must be a JSON object"},
        PlanCase{{"env", "lock-query", "--env-id", "1"}, "POST", "/api/env/lock/query", R"({"envId":"1"})"},
        PlanCase{{"env", "lock-query"},
                 "",
                 "",
                 "env lock-query requires `envId`; pass --env-id or include it in --json-data"},

        PlanCase{{"env", "ua-get", "--os", "1", "--vendor", "1"},
                 "POST",
                 "/api/env/advanced/ua/get",
                 R"({"os":1,"vendor":1})"},
        PlanCase{{"env", "ua-get", "--os-version", "macOS 14"},
                 "",
                 "",
                 "env ua-get requires `os`; pass --os or include it in --json-data"},
        // presence only: any non-null os is sent
        PlanCase{
            {"env", "ua-get", "--json-data", R"({"os":"abc"})"}, "POST", "/api/env/advanced/ua/get", R"({"os":"abc"})"},
        PlanCase{{"env", "resolution-list", "--os", "2", "--ua", "Mozilla/5.0"},
                 "POST",
                 "/api/env/base/resolution/list",
                 R"({"os":2,"ua":"Mozilla/5.0"})"},
        PlanCase{{"env", "resolution-list", "--ua", "x"},
                 "",
                 "",
                 "env resolution-list requires `os`; pass --os or include it in --json-data"},
        PlanCase{{"env", "timezone-language-list", "--os", "4294967295"},
                 "POST",
                 "/api/env/base/list",
                 R"({"os":4294967295})"},
        PlanCase{{"env", "timezone-language-list", "--json-data", R"({"os":null})"},
                 "",
                 "",
                 "env timezone-language-list requires `os`; pass --os or include it in --json-data"},

        // GET routes still carry their body
        PlanCase{{"env", "ua-versions"}, "GET", "/api/env/advanced/ua/versions", "{}"},
        PlanCase{
            {"env", "platform-list", "--json-data", R"({"a":1})"}, "GET", "/api/system/platform/list", R"({"a":1})"},
        PlanCase{{"env", "mobile-devices", "--json-data", "[1]"}, "POST", "/api/env/base/mobile/devices", "[1]"},

        PlanCase{{"env", "clear-cloud-cache"}, "POST", "/api/env/cache/cleanCloud", "{}"},
        PlanCase{
            {"env", "clear-cloud-cache", "--cookie", "true", "--env-id", "1", "--unique-id", "S", "--others", "false"},
            "POST",
            "/api/env/cache/cleanCloud",
            R"({"cookie":true,"envId":"1","others":false,"uniqueId":"S"})"},
        PlanCase{{"env", "clear-cloud-cache", "--env-id", "1", "--json-data", "[1]"},
                 "POST",
                 "/api/env/cache/cleanCloud",
                 "[1]"}));

const std::string kBothTargets =
    "env fingerprint-refresh accepts exactly one of `envId` or `uniqueId`; do not pass both";
const std::string kNoTarget =
    "env fingerprint-refresh requires exactly one of `envId` or `uniqueId`; pass --env-id/--unique-id or include it "
    "in --json-data";

INSTANTIATE_TEST_SUITE_P(
    FingerprintRefresh, EnvProfilePlans,
    ::testing::Values(
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--ua-version", "120", "--browser-type-id", "1",
                  "--operator-system-id", "2"},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"browserTypeId":1,"envId":"1","operatorSystemId":2,"uaVersion":120})"},
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--unique-id", "SN1"}, "", "", kBothTargets},
        // a target from --json-data counts like a flag
        PlanCase{{"env", "fingerprint-refresh", "--unique-id", "SN1", "--json-data", R"({"envId":""})"},
                 "",
                 "",
                 kBothTargets},
        PlanCase{{"env", "fingerprint-refresh"}, "", "", kNoTarget},
        PlanCase{{"env", "fingerprint-refresh", "--advanced-setting", "{}", "--json-data", R"({"envId":null})"},
                 "",
                 "",
                 kNoTarget},
        // null is no target and stays; "" is a target
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--json-data", R"({"uniqueId":null})"},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"envId":"1","uniqueId":null})"},
        PlanCase{{"env", "fingerprint-refresh", "--unique-id", ""},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"uniqueId":""})"},
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--advanced-setting", R"({"a":1,"c":{"x":1}})",
                  "--json-data", R"({"advancedSetting":{"a":0,"b":2,"c":{"y":2}}})"},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"advancedSetting":{"a":1,"b":2,"c":{"x":1}},"envId":"1"})"},
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--advanced-setting", R"({"a":1})", "--json-data",
                  R"({"advancedSetting":[0]})"},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"advancedSetting":{"a":1},"envId":"1"})"},
        PlanCase{{"env", "fingerprint-refresh", "--json-data", R"({"envId":"1","advancedSetting":{"b":2}})"},
                 "POST",
                 "/api/env/fingerprint/refresh",
                 R"({"advancedSetting":{"b":2},"envId":"1"})"},
        PlanCase{{"env", "fingerprint-refresh", "--env-id", "1", "--json-data", "[]"},
                 "",
                 "",
                 "env fingerprint-refresh payload must be a JSON object"}));

ParseResult parse(std::vector<std::string_view> args) { return parse_command_line(args, "qv-cli"); }

// Refused by the argument parser before anything is built.
TEST(EnvProfileFlags, ParserRejectsMalformedValues) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {{"env", "fingerprint-refresh", "--advanced-setting", "[1]"},
       "error: invalid value '[1]' for '--advanced-setting <ADVANCED_SETTING>': expected a JSON object\n"},
      {{"env", "fingerprint-refresh", "--advanced-setting", "{"},
       "error: invalid value '{' for '--advanced-setting <ADVANCED_SETTING>': invalid JSON object: parse error at "
       "line 1, column 2"},
      {{"env", "list", "--page-no", "4294967296"}, "error: invalid value '4294967296' for '--page-no <PAGE_NO>'"},
      {{"env", "delete", "--remove-env-data", "yes"}, "error: invalid value 'yes' for '--remove-env-data"},
      // --sn is an alias only on the running-browser commands
      {{"env", "clear-cloud-cache", "--sn", "S"}, "error: unexpected argument '--sn' found"},
      {{"env", "fingerprint-refresh", "--sn", "S"}, "error: unexpected argument '--sn' found"},
      // -i belongs to delete only among these
      {{"env", "info", "-i", "1"}, "error: unexpected argument '-i' found"},
      {{"env", "create-advanced", "--env-id", "1"}, "error: unexpected argument '--env-id' found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParseResult parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<Display>(parsed));
    const Display& d = std::get<Display>(parsed);
    EXPECT_EQ(d.exit_status, 2);
    EXPECT_TRUE(d.text.starts_with(c.error_start)) << d.text;
  }
}

std::string help_of(std::vector<std::string_view> args) { return std::get<Display>(parse(args)).text; }

TEST(EnvProfileHelp, JsonBodyOnlyCommandsEndWithTheirAfterHelp) {
  const std::string head =
      "\nCLI behavior:\n"
      "  - Only supports passing the request body via --json-data.\n"
      "  - The CLI does not validate request fields for this endpoint.\n"
      "  - Payload validation is handled by the API.\n"
      "\n"
      "Example:\n";
  const std::string create_advanced =
      head +
      R"(  qv-cli env create-advanced --json-data '{"browserTypeId":1,"operatorSystemId":1,"envName":"cli-adv-test"}')"
      "\n";
  const std::string update =
      head + R"(  qv-cli env update --json-data '{"envId":"1868548141708648448","envName":"cli-updated"}')"
             "\n";
  for (std::string_view help_flag : {"-h", "--help"}) {
    SCOPED_TRACE(help_flag);
    const std::string adv = help_of({"env", "create-advanced", help_flag});
    EXPECT_TRUE(adv.starts_with("Advanced create browser profile (JSON body only)\n")) << adv;
    EXPECT_TRUE(adv.ends_with("  -h, --help                   Print help\n" + create_advanced)) << adv;
    const std::string upd = help_of({"env", "update", help_flag});
    EXPECT_TRUE(upd.ends_with("  -h, --help                   Print help\n" + update)) << upd;
  }
  // the other profile commands have none
  EXPECT_TRUE(help_of({"env", "list", "--help"}).ends_with("Print help\n"));
}

TEST(EnvProfileHelp, DeleteShowsTheShortNameAndFlagsWithoutText) {
  const std::string help = help_of({"env", "delete", "--help"});
  EXPECT_NE(help.find("  -i, --env-ids <ENV_IDS>\n"), std::string::npos) << help;
  EXPECT_NE(help.find("      --remove-env-data <REMOVE_ENV_DATA>\n"), std::string::npos) << help;
}

}  // namespace
}  // namespace qv::env_profile_commands_test
