// proxy commands, from command line to request plan: the `action` member, the keys always
// written (null when absent, over --json-data) and the required keys in order.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "plan_cases.hpp"

namespace qv::proxy_commands_test {
namespace {

// Holds no state and only ties the PlanCase rows to one test body. The List, CreateEdit and Delete
// instantiations below all feed it.
class ProxyPlans : public ::testing::TestWithParam<PlanCase> {};

// Runs once for each row. An empty method in a row means that planning must fail, and the body
// field then holds the message, with exit status 2 unless the row sets another.
TEST_P(ProxyPlans, Match) { expect_plan(GetParam()); }

// The keys create and edit always write, with no flag given.
const std::string kProxyNulls =
    R"("city":null,"country":null,"encryptionType":null,"ipChangeAction":null,"ipMonitor":null,"password":null,)";
// Only the first missing key is reported, in the order proxyIp, proxyPort, proxyProvider. With
// --proxy-ip alone the port message appears, and with the port added as well, the provider
// message.
const std::string kCreateIp = "proxy create requires `proxyIp`; pass --proxy-ip or include it in --json-data";
const std::string kCreatePort = "proxy create requires `proxyPort`; pass --proxy-port or include it in --json-data";
const std::string kCreateProvider =
    "proxy create requires `proxyProvider`; pass --proxy-provider or include it in --json-data";
// An empty list gets the same message as a missing one, so both kinds of row share this text.
const std::string kDeleteIds = "proxy delete requires `ids`; pass --ids/-i or include it in --json-data";

// With no flags, pageNo is 1 and pageSize is 20, the other always-written keys are null, and the
// lists proxyProviders and proxyTypes are left out. A repeated flag collects its values in order,
// 4 and 7 becoming [4,7]. Values that look empty are still values: --page-size 0 stays 0 and an
// empty --proxy-name is written as "". In the --json-data row pageSize keeps its 50, because the
// page numbers only fill a gap, while proxyStatus falls from 1 to null.
INSTANTIATE_TEST_SUITE_P(
    List, ProxyPlans,
    ::testing::Values(
        PlanCase{{"proxy", "list"},
                 "POST",
                 "/api/proxyInfo/page",
                 R"({"action":"List","isCloudPhoneProxy":null,"pageNo":1,"pageSize":20,"proxyCategoryType":null,)"
                 R"("proxyCheckStatus":null,"proxyIp":null,"proxyName":null,"proxyStatus":null})"},
        PlanCase{{"proxy", "list", "--proxy-providers", "4", "--proxy-providers", "7", "--proxy-types", "2"},
                 "POST",
                 "/api/proxyInfo/page",
                 R"({"action":"List","isCloudPhoneProxy":null,"pageNo":1,"pageSize":20,"proxyCategoryType":null,)"
                 R"("proxyCheckStatus":null,"proxyIp":null,"proxyName":null,"proxyProviders":[4,7],"proxyStatus":null,)"
                 R"("proxyTypes":[2]})"},
        PlanCase{
            {"proxy", "list", "--is-cloud-phone-proxy", "false", "--proxy-category-type", "2", "--proxy-ip", "10.0.0.1",
             "--proxy-name", "", "--proxy-status", "4", "--proxy-check-status", "255", "--page-no",
             "18446744073709551615", "--page-size", "0"},
            "POST",
            "/api/proxyInfo/page",
            R"({"action":"List","isCloudPhoneProxy":false,"pageNo":18446744073709551615,"pageSize":0,)"
            R"("proxyCategoryType":2,"proxyCheckStatus":255,"proxyIp":"10.0.0.1","proxyName":"","proxyStatus":4})"},
        // always-written keys and `action` replace --json-data; the rest of it stays
        PlanCase{{"proxy", "list", "--json-data",
                  R"({"pageSize":50,"proxyStatus":1,"action":"Delete","proxyTypes":[1],"extra":true})"},
                 "POST",
                 "/api/proxyInfo/page",
                 R"({"action":"List","extra":true,"isCloudPhoneProxy":null,"pageNo":1,"pageSize":50,)"
                 R"("proxyCategoryType":null,"proxyCheckStatus":null,"proxyIp":null,"proxyName":null,)"
                 R"("proxyStatus":null,"proxyTypes":[1]})"},
        PlanCase{{"proxy", "list", "--json-data", "[1]"}, "", "", "proxy list payload must be a JSON object"}));

// kProxyNulls ends in a comma and is spliced between `action` and `proxyIp`, which works because
// its six keys sort between those two. The required keys are checked for presence, not type, so a
// port of "1" from --json-data passes, but a null proxyIp counts as missing. proxyName is always
// written, so "kept?" becomes null when its flag is absent. Edit checks `id` before the three keys
// that create requires. A port of 70000 goes through, since no 16-bit limit applies.
INSTANTIATE_TEST_SUITE_P(
    CreateEdit, ProxyPlans,
    ::testing::Values(
        PlanCase{{"proxy", "create", "--proxy-ip", "127.0.0.1", "--proxy-port", "8080", "--proxy-provider", "2"},
                 "POST",
                 "/api/proxyInfo/add",
                 R"({"action":"Create",)" + kProxyNulls +
                     R"("proxyIp":"127.0.0.1","proxyName":null,"proxyPort":8080,"proxyProvider":2,"proxyType":null,)"
                     R"("refreshUrl":null,"state":null,"username":null})"},
        // every flag given; the provider is a number and the port takes the 64-bit range
        PlanCase{{"proxy",
                  "create",
                  "--proxy-ip",
                  "h",
                  "--proxy-port",
                  "70000",
                  "--proxy-provider",
                  "0",
                  "--proxy-name",
                  "",
                  "--proxy-type",
                  "3",
                  "--username",
                  "u",
                  "--password",
                  "p",
                  "--city",
                  "c",
                  "--country",
                  "de",
                  "--state",
                  "s",
                  "--encryption-type",
                  "14",
                  "--ip-change-action",
                  "1",
                  "--ip-monitor",
                  "false",
                  "--refresh-url",
                  "http://r/?a=1"},
                 "POST",
                 "/api/proxyInfo/add",
                 R"({"action":"Create","city":"c","country":"de","encryptionType":14,"ipChangeAction":1,)"
                 R"("ipMonitor":false,"password":"p","proxyIp":"h","proxyName":"","proxyPort":70000,)"
                 R"("proxyProvider":0,"proxyType":3,"refreshUrl":"http://r/?a=1","state":"s","username":"u"})"},
        // the required keys may come from --json-data, but an always-written key cannot
        PlanCase{{"proxy", "create", "--json-data",
                  R"({"proxyIp":"h","proxyPort":"1","proxyProvider":"x","proxyName":"kept?"})"},
                 "POST",
                 "/api/proxyInfo/add",
                 R"({"action":"Create",)" + kProxyNulls +
                     R"("proxyIp":"h","proxyName":null,"proxyPort":"1","proxyProvider":"x","proxyType":null,)"
                     R"("refreshUrl":null,"state":null,"username":null})"},
        PlanCase{{"proxy", "create"}, "", "", kCreateIp},
        PlanCase{{"proxy", "create", "--proxy-ip", "127.0.0.1"}, "", "", kCreatePort},
        PlanCase{{"proxy", "create", "--proxy-ip", "127.0.0.1", "--proxy-port", "8080"}, "", "", kCreateProvider},
        PlanCase{
            {"proxy", "create", "--proxy-port", "1", "--proxy-provider", "1", "--json-data", R"({"proxyIp":null})"},
            "",
            "",
            kCreateIp},
        PlanCase{{"proxy", "create", "--json-data", "[1]"}, "", "", "proxy create payload must be a JSON object"},
        PlanCase{{"proxy", "edit", "--id", "9", "--proxy-ip", "h", "--proxy-port", "1", "--proxy-provider", "0",
                  "--ip-monitor", "true"},
                 "POST",
                 "/api/proxyInfo/update",
                 R"({"action":"Edit","city":null,"country":null,"encryptionType":null,"id":9,"ipChangeAction":null,)"
                 R"("ipMonitor":true,"password":null,"proxyIp":"h","proxyName":null,"proxyPort":1,"proxyProvider":0,)"
                 R"("proxyType":null,"refreshUrl":null,"state":null,"username":null})"},
        PlanCase{{"proxy", "edit", "--proxy-ip", "127.0.0.1", "--proxy-port", "1", "--proxy-provider", "0"},
                 "",
                 "",
                 "proxy edit requires `id`; pass --id or include it in --json-data"},
        PlanCase{{"proxy", "edit", "--id", "1"},
                 "",
                 "",
                 "proxy edit requires `proxyIp`; pass --proxy-ip or include it in --json-data"},
        PlanCase{{"proxy", "edit", "--id", "1", "--proxy-ip", "h"},
                 "",
                 "",
                 "proxy edit requires `proxyPort`; pass --proxy-port or include it in --json-data"},
        PlanCase{{"proxy", "edit", "--json-data", R"({"id":1,"proxyIp":"h","proxyPort":2})"},
                 "",
                 "",
                 "proxy edit requires `proxyProvider`; pass --proxy-provider or include it in --json-data"},
        PlanCase{{"proxy", "edit", "--json-data", "7"}, "", "", "proxy edit payload must be a JSON object"}));

// Delete writes no null keys, so the body is just `action` and `ids`. Ids from flags are numbers,
// while those from --json-data keep their own type, as with "a". The `action` in the data is
// replaced here too, so "List" cannot turn a delete into something else. Data that is not an
// object gets the payload message, not the one about ids.
INSTANTIATE_TEST_SUITE_P(
    Delete, ProxyPlans,
    ::testing::Values(
        PlanCase{{"proxy", "delete", "-i", "3", "-i", "4"},
                 "POST",
                 "/api/proxyInfo/delete",
                 R"({"action":"Delete","ids":[3,4]})"},
        PlanCase{{"proxy", "delete", "--json-data", R"({"ids":["a"],"action":"List"})"},
                 "POST",
                 "/api/proxyInfo/delete",
                 R"({"action":"Delete","ids":["a"]})"},
        PlanCase{{"proxy", "delete", "--json-data", R"({"ids":[]})"}, "", "", kDeleteIds},
        PlanCase{{"proxy", "delete"}, "", "", kDeleteIds},
        PlanCase{{"proxy", "delete", "--json-data", R"("1")"}, "", "", "proxy delete payload must be a JSON object"}));

TEST(ProxyFlags, ParserRefusesMalformedValues) {
  // Each row pairs the arguments with the text the error must mention. Lists are not split at
  // commas, so 4,7 is one malformed number. 256 is one above the largest accepted provider or
  // type, and 18446744073709551616 is 2^64, one above the largest port. A short -i is reported
  // under its long name, --ids.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"proxy", "list", "--proxy-providers", "4,7"}, "'--proxy-providers <PROXY_PROVIDERS>'"},
      {{"proxy", "list", "--proxy-types", "256"}, "'--proxy-types <PROXY_TYPES>'"},
      {{"proxy", "list", "--is-cloud-phone-proxy", "yes"}, "'--is-cloud-phone-proxy <true|false>'"},
      {{"proxy", "create", "--proxy-provider", "256"}, "'--proxy-provider <PROXY_PROVIDER>'"},
      {{"proxy", "create", "--proxy-port", "18446744073709551616"}, "'--proxy-port <PROXY_PORT>'"},
      {{"proxy", "create", "--ip-monitor"}, "--ip-monitor"},
      {{"proxy", "edit", "--id", "x"}, "'--id <ID>'"},
      {{"proxy", "delete", "-i", "-1"}, "'--ids <IDS>'"},
  };
  for (const auto& [args, mention] : cases) {
    // The checks below print only the parser's output, so the trace adds the arguments that led to
    // it.
    SCOPED_TRACE(testing::PrintToString(args));
    // display_of records a failure by itself if the parser accepts the arguments, so a row cannot
    // pass by being run as a command.
    const Display d = display_of(args);
    EXPECT_EQ(d.exit_status, 2);
    // Only the first line is searched, because the flag has to be named in the error itself and
    // not merely somewhere in the text below it. If there is no line break, find returns npos and
    // substr keeps the whole text.
    EXPECT_NE(d.text.substr(0, d.text.find('\n')).find(mention), std::string::npos) << d.text;
  }
}

// The unusual bits of help: `delete` has no description, booleans show "true|false".
TEST(ProxyFlags, HelpShowsBooleanWordsAndTheBareDelete) {
  const Display group = display_of({"proxy", "--help"});
  // The newline straight after the name proves that nothing follows it on its line. The two
  // leading spaces and the newline before them keep the match to an entry of its own.
  EXPECT_NE(group.text.find("\n  delete\n"), std::string::npos) << group.text;
  const Display list = display_of({"proxy", "list", "--help"});
  // A boolean flag takes a word, so its placeholder lists the two accepted ones, where other flags
  // show their name in capitals, as in <PROXY_TYPES>.
  EXPECT_NE(list.text.find("--is-cloud-phone-proxy <true|false>"), std::string::npos) << list.text;
  const Display create = display_of({"proxy", "create", "--help"});
  EXPECT_NE(create.text.find("--ip-monitor <true|false>"), std::string::npos) << create.text;
  // flags in table order
  EXPECT_LT(create.text.find("--proxy-ip <"), create.text.find("--refresh-url <"));
  const Display edit = display_of({"proxy", "edit", "--help"});
  // Comparing positions checks the order of the entries without fixing the text between them. If
  // --id were missing, find would return npos, the largest position, and the comparison would
  // fail.
  EXPECT_LT(edit.text.find("--id <ID>"), edit.text.find("--proxy-ip <"));
}

}  // namespace
}  // namespace qv::proxy_commands_test
