// The env batch setters, from command line to request plan: target lists, the value each one
// requires, set-proxy's own assembly, and their after-help texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "plan_cases.hpp"

namespace qv::env_batch_commands_test {
namespace {

class EnvBatchPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(EnvBatchPlans, Match) { expect_plan(GetParam()); }

const std::string kGroupTargets =
    "env set-group requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or include one of "
    "them in --json-data";
const std::string kRemarkTargets =
    "env set-remark requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or include one of "
    "them in --json-data";
const std::string kGroupName = "env set-group requires `groupName`; pass --group-name or include it in --json-data";
const std::string kRemark = "env set-remark requires `envRemark`; pass --env-remark or include it in --json-data";

INSTANTIATE_TEST_SUITE_P(
    SetGroupAndRemark, EnvBatchPlans,
    ::testing::Values(
        PlanCase{{"env", "set-group", "-i", "1001", "-i", "1002", "--group-name", "g"},
                 "POST",
                 "/api/env/setGroup/batch",
                 R"({"envIds":["1001","1002"],"groupName":"g"})"},
        // both lists are allowed and sent; a flag's list replaces the one from --json-data
        PlanCase{{"env", "set-group", "--env-ids", "c", "--unique-ids", "S1", "--group-name", "g", "--json-data",
                  R"({"envIds":["a","b"],"groupName":"old","keep":1})"},
                 "POST",
                 "/api/env/setGroup/batch",
                 R"({"envIds":["c"],"groupName":"g","keep":1,"uniqueIds":["S1"]})"},
        PlanCase{{"env", "set-group", "--json-data", R"({"uniqueIds":["SN1"],"groupName":"g"})"},
                 "POST",
                 "/api/env/setGroup/batch",
                 R"({"groupName":"g","uniqueIds":["SN1"]})"},
        // the targets are checked before the group name
        PlanCase{{"env", "set-group", "--group-name", "g"}, "", "", kGroupTargets},
        PlanCase{{"env", "set-group"}, "", "", kGroupTargets},
        PlanCase{{"env", "set-group", "-i", "1"}, "", "", kGroupName},
        PlanCase{{"env", "set-group", "--group-name", "g", "--json-data", R"({"envIds":"1","uniqueIds":[]})"},
                 "",
                 "",
                 kGroupTargets},
        PlanCase{{"env", "set-group", "-i", "1", "--json-data", "[]"},
                 "",
                 "",
                 "env set-group payload must be a JSON object"},

        PlanCase{{"env", "set-remark", "--unique-ids", "SN001", "--json-data", R"({"envIds":"1001","envRemark":"r"})"},
                 "POST",
                 "/api/env/setRemark/batch",
                 R"({"envIds":"1001","envRemark":"r","uniqueIds":["SN001"]})"},
        PlanCase{{"env", "set-remark", "-i", "1", "--env-remark", ""},
                 "POST",
                 "/api/env/setRemark/batch",
                 R"({"envIds":["1"],"envRemark":""})"},
        PlanCase{{"env", "set-remark", "--env-remark", "r"}, "", "", kRemarkTargets},
        PlanCase{{"env", "set-remark", "--unique-ids", "S", "--json-data", R"({"envRemark":null})"}, "", "", kRemark},
        PlanCase{{"env", "set-remark", "--json-data", "1"}, "", "", "env set-remark payload must be a JSON object"}));

const std::string kProxyPath = "/api/env/setProxy/batch";

INSTANTIATE_TEST_SUITE_P(
    SetProxy, EnvBatchPlans,
    ::testing::Values(
        // nothing is required
        PlanCase{{"env", "set-proxy"}, "POST", kProxyPath, "{}"},
        PlanCase{{"env", "set-proxy", "--env-ids", "1001", "--json-data", R"({"proxy":{"proxyProvider":"0"}})",
                  "--proxy-ip", "127.0.0.1"},
                 "POST",
                 kProxyPath,
                 R"({"envIds":["1001"],"proxy":{"proxyIp":"127.0.0.1","proxyProvider":"0"}})"},
        PlanCase{
            {"env", "set-proxy", "--env-ids", "1001", "--env-ids", "1002", "--proxy-ip", "127.0.0.1", "--proxy-port",
             "8888", "--proxy-type", "0", "--proxy-provider", "0", "--proxy-name", "local"},
            "POST",
            kProxyPath,
            R"({"envIds":["1001","1002"],"proxy":{"proxyIp":"127.0.0.1","proxyName":"local","proxyPort":8888,"proxyProvider":"0","proxyType":0}})"},
        PlanCase{{"env", "set-proxy", "--unique-ids", "SN001", "--unique-ids", "SN002", "--proxy-id", "123"},
                 "POST",
                 kProxyPath,
                 R"({"proxy":{"proxyId":123},"uniqueIds":["SN001","SN002"]})"},
        // a non-object --json-data gives way to an empty object, without a message
        PlanCase{
            {"env", "set-proxy", "--json-data", "[1,2]", "--env-ids", "5"}, "POST", kProxyPath, R"({"envIds":["5"]})"},
        PlanCase{{"env", "set-proxy", "--json-data", "null"}, "POST", kProxyPath, "{}"},
        // flags replace target lists and proxy members; everything else of --json-data stays
        PlanCase{{"env", "set-proxy", "--unique-ids", "S", "--city", "Oslo", "--json-data",
                  R"({"uniqueIds":["old"],"envIds":["e"],"proxy":{"city":"Bergen","country":"no"},"x":1})"},
                 "POST",
                 kProxyPath,
                 R"({"envIds":["e"],"proxy":{"city":"Oslo","country":"no"},"uniqueIds":["S"],"x":1})"},
        PlanCase{{"env", "set-proxy", "--json-data", R"({"proxy":[1],"envIds":["e"]})"},
                 "POST",
                 kProxyPath,
                 R"({"envIds":["e"],"proxy":[1]})"},
        PlanCase{{"env", "set-proxy", "--ip-monitor", "true", "--json-data", R"({"proxy":"p"})"},
                 "POST",
                 kProxyPath,
                 R"({"proxy":{"ipMonitor":true}})"},
        PlanCase{{"env", "set-proxy", "--json-data", "{"},
                 "",
                 "",
                 "invalid JSON for --json-data: parse error at line 1, column 2: syntax error while parsing object "
                 "key - unexpected end of input; expected string literal"}));

std::string help_of(std::vector<std::string_view> args) {
  return std::get<Display>(parse_command_line(args, "qv-cli")).text;
}

TEST(EnvBatchHelp, AfterHelpTextsCloseTheHelp) {
  const std::string selection =
      "Target selection:\n"
      "  - Pass either --env-ids or --unique-ids.\n"
      "  - At least one of them is required.\n"
      "  - They map to request fields envIds / uniqueIds.\n"
      "\n"
      "Pass multiple targets by repeating the flag.\n"
      "\n"
      "Examples:\n";
  struct Case {
    std::string_view command;
    std::string after_help;
  };
  const std::vector<Case> cases = {
      {"set-group", selection +
                        "  qv-cli env set-group --env-ids 1001 --env-ids 1002 --group-name cli-test-group\n"
                        "  qv-cli env set-group --unique-ids SN001 --unique-ids SN002 --group-name cli-test-group\n"},
      {"set-remark", selection + "  qv-cli env set-remark --env-ids 1001 --env-remark cli-remark\n"
                                 "  qv-cli env set-remark --unique-ids SN001 --env-remark cli-remark\n"},
      {"set-proxy",
       "Request mapping:\n"
       "  --env-ids -> envIds\n"
       "  --unique-ids -> uniqueIds\n"
       "  --proxy-* -> proxy.*\n"
       "\n"
       "Pass multiple targets by repeating the flag.\n"
       "\n"
       "Explicit CLI flags override matching keys inside --json-data.\n"
       "\n"
       "Examples:\n"
       "  qv-cli env set-proxy --env-ids 1001 --env-ids 1002 --proxy-ip 127.0.0.1 --proxy-port 8888 --proxy-type 0 "
       "--proxy-provider 0 --proxy-name local\n"
       "  qv-cli env set-proxy --unique-ids SN001 --unique-ids SN002 --proxy-id 123\n"
       R"(  qv-cli env set-proxy --env-ids 1001 --json-data '{"proxy":{"proxyProvider":"0"}}' --proxy-ip 127.0.0.1)"
       "\n"},
  };
  for (const Case& c : cases) {
    for (std::string_view help_flag : {"-h", "--help"}) {
      SCOPED_TRACE(std::string(c.command) + " " + std::string(help_flag));
      const std::string help = help_of({"env", c.command, help_flag});
      EXPECT_TRUE(help.ends_with("Print help\n\n" + c.after_help)) << help;
    }
  }
}

TEST(EnvBatchHelp, TargetFlagsPerCommand) {
  const std::string group = help_of({"env", "set-group", "--help"});
  EXPECT_NE(group.find("  -i, --env-ids <ENV_IDS>        Target environment IDs (maps to request envIds); choose "
                       "this or --unique-ids\n"),
            std::string::npos)
      << group;
  const std::string proxy = help_of({"env", "set-proxy", "--help"});
  EXPECT_NE(proxy.find("      --env-ids <ENV_IDS>  "), std::string::npos) << proxy;
  EXPECT_EQ(proxy.find("-i,"), std::string::npos) << proxy;

  // set-proxy takes no -i
  const ParseResult parsed = parse_command_line(std::vector<std::string_view>{"env", "set-proxy", "-i", "1"}, "qv-cli");
  ASSERT_TRUE(std::holds_alternative<Display>(parsed));
  EXPECT_TRUE(std::get<Display>(parsed).text.starts_with("error: unexpected argument '-i' found"))
      << std::get<Display>(parsed).text;
}

}  // namespace
}  // namespace qv::env_batch_commands_test
