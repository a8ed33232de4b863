// The proxy flag set: what the parser accepts for it, the object it builds, and its place in
// the help of the commands that carry it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "commands/env_proxy_flags.hpp"

namespace qv::env_proxy_flags_test {
namespace {

ParseResult parse(std::vector<std::string_view> args) { return parse_command_line(args, "qv-cli"); }

std::optional<Json> proxy_of(std::vector<std::string_view> args) {
  ParseResult parsed = parse(args);
  if (auto* d = std::get_if<Display>(&parsed)) {
    ADD_FAILURE() << "parser refused: " << d->text;
    return std::nullopt;
  }
  const Invocation& inv = std::get<Invocation>(parsed);
  return build_proxy_object(*inv.command, inv.flags);
}

TEST(BuildProxyObject, OneMemberPerGivenFlagWithItsType) {
  for (std::string_view command : {"create-quick", "set-proxy"}) {
    SCOPED_TRACE(command);
    const std::optional<Json> proxy = proxy_of({"env",
                                                command,
                                                "--proxy-id",
                                                "18446744073709551615",
                                                "--proxy-ip",
                                                "127.0.0.1",
                                                "--proxy-port",
                                                "0",
                                                "--proxy-type",
                                                "1",
                                                "--proxy-provider",
                                                "0",
                                                "--proxy-name",
                                                "local",
                                                "--username",
                                                "u",
                                                "--password",
                                                "",
                                                "--refresh-url",
                                                "http://r",
                                                "--country",
                                                "no",
                                                "--state",
                                                "s",
                                                "--city",
                                                "c",
                                                "--encryption-type",
                                                "255",
                                                "--ip-monitor",
                                                "true",
                                                "--ip-change-action",
                                                "1"});
    ASSERT_TRUE(proxy.has_value());
    EXPECT_EQ(*proxy, Json::parse(R"({"proxyId":18446744073709551615,"proxyIp":"127.0.0.1","proxyPort":0,
        "proxyType":1,"proxyProvider":"0","proxyName":"local","username":"u","password":"","refreshUrl":"http://r",
        "country":"no","state":"s","city":"c","encryptionType":255,"ipMonitor":true,"ipChangeAction":1})"));
  }
}

TEST(BuildProxyObject, NothingWithoutAProxyFlag) {
  EXPECT_FALSE(proxy_of({"env", "create-quick", "--quantity", "2", "--group-id", "1"}).has_value());
  EXPECT_FALSE(proxy_of({"env", "set-proxy", "--env-ids", "1", "--json-data", R"({"proxy":{"a":1}})"}).has_value());
  // a command without the set never yields one
  EXPECT_FALSE(proxy_of({"env", "info", "--env-id", "1"}).has_value());
}

TEST(ProxyPayloadFlags, ParserRefusesMalformedValues) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {{"env", "set-proxy", "--proxy-port", "65536"}, "error: invalid value '65536' for '--proxy-port <PROXY_PORT>'"},
      {{"env", "create-quick", "--proxy-type", "256"}, "error: invalid value '256' for '--proxy-type <PROXY_TYPE>'"},
      {{"env", "set-proxy", "--ip-monitor", "yes"}, "error: invalid value 'yes' for '--ip-monitor <true|false>'"},
      {{"env", "set-proxy", "--ip-monitor"}, "error: a value is required for '--ip-monitor <true|false>'"},
      {{"env", "create-quick", "--proxy-id", "-1"}, "error: a value is required for '--proxy-id <PROXY_ID>'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParseResult parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<Display>(parsed));
    EXPECT_EQ(std::get<Display>(parsed).exit_status, 2);
    EXPECT_TRUE(std::get<Display>(parsed).text.starts_with(c.error_start)) << std::get<Display>(parsed).text;
  }
}

// The command's own flags come first, then the set in its order.
TEST(ProxyPayloadFlags, HelpListsTheSetAfterTheOwnFlags) {
  const std::string help = std::get<Display>(parse({"env", "create-quick", "--help"})).text;
  const std::vector<std::string> in_order = {"--browser-type-id <BROWSER_TYPE_ID>",
                                             "--operator-system-id <OPERATOR_SYSTEM_ID>",
                                             "--quantity <QUANTITY>",
                                             "--group-id <GROUP_ID>",
                                             "--proxy-id <PROXY_ID>",
                                             "--proxy-ip <PROXY_IP>",
                                             "--proxy-port <PROXY_PORT>",
                                             "--proxy-type <PROXY_TYPE>",
                                             "--proxy-provider <PROXY_PROVIDER>",
                                             "--proxy-name <PROXY_NAME>",
                                             "--username <USERNAME>",
                                             "--password <PASSWORD>",
                                             "--refresh-url <REFRESH_URL>",
                                             "--country <COUNTRY>",
                                             "--state <STATE>",
                                             "--city <CITY>",
                                             "--encryption-type <ENCRYPTION_TYPE>",
                                             "--ip-monitor <true|false>",
                                             "--ip-change-action <IP_CHANGE_ACTION>",
                                             "--port <PORT>"};
  std::size_t at = 0;
  for (const std::string& flag : in_order) {
    const std::size_t found = help.find(flag, at);
    ASSERT_NE(found, std::string::npos) << flag << " missing or out of order\n" << help;
    at = found;
  }
}

}  // namespace
}  // namespace qv::env_proxy_flags_test
