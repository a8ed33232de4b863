// A tool call's arguments against the published schema: what passes (and the form it is sent in),
// and what is refused, with words naming the member, what it must be and what it got. The server
// answers a refused call at once and stays up, whatever the depth of the value.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/body_assembly.hpp"
#include "mcp/argument_check.hpp"
#include "mcp/tool_catalog.hpp"
#include "mcp_child.hpp"

namespace mcptest::argument_check_test {
namespace {

const qv::mcp::Tool& tool(const std::string& name) {
  for (const qv::mcp::Tool& candidate : qv::mcp::all_tools()) {
    if (candidate.name == name) return candidate;
  }
  ADD_FAILURE() << "no tool " << name;
  return qv::mcp::all_tools().front();
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(McpArgumentCheck, PassingArgumentsTakeTheRequestsForm) {
  struct Case {
    const char* tool;
    const char* arguments;
    const char* sent;  // the arguments after the check
  };
  const Case cases[] = {
      // An identifier beyond 2^53 as digits becomes the number, digit for digit; a number that
      // every client holds exactly is taken as it is.
      {"group_edit", R"({"id":"1868548141708648449","groupName":"g"})",
       R"({"groupName":"g","id":1868548141708648449})"},
      {"group_edit", R"({"id":9007199254740991,"groupName":"g"})", R"({"groupName":"g","id":9007199254740991})"},
      {"tag_delete", R"({"ids":["1","18446744073709551615"]})", R"({"ids":[1,18446744073709551615]})"},
      {"env_set_proxy", R"({"envIds":["E1"],"proxy":{"proxyId":"42","proxyPort":"8080","x":"y"}})",
       R"({"envIds":["E1"],"proxy":{"proxyId":42,"proxyPort":8080,"x":"y"}})"},
      // An integer member takes a string of digits too; bounds hold at their ends.
      {"env_list", R"({"pageNo":"3","pageSize":4294967295})", R"({"pageNo":3,"pageSize":4294967295})"},
      {"proxy_create", R"({"proxyIp":"h","proxyPort":65535,"proxyProvider":0})",
       R"({"proxyIp":"h","proxyPort":65535,"proxyProvider":0})"},
      // Members the schema does not list, and null for an optional one, pass untouched.
      {"env_start", R"({"envId":"1","other":[1,{"a":null}],"args":null})",
       R"({"args":null,"envId":"1","other":[1,{"a":null}]})"},
      {"env_update", R"({"envId":"1","groupId":"7","fingerprint":{"a":1}})",
       R"({"envId":"1","fingerprint":{"a":1},"groupId":7})"},
      {"env_fingerprint_refresh", R"({"uniqueId":"S1","envId":null})", R"({"envId":null,"uniqueId":"S1"})"},
      {"status", "{}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    Json arguments = Json::parse(c.arguments);
    const std::optional<std::string> refused = qv::mcp::check_arguments(tool(c.tool), arguments);
    EXPECT_FALSE(refused) << *refused;
    EXPECT_EQ(arguments, Json::parse(c.sent));
    EXPECT_EQ(arguments.dump(), Json::parse(c.sent).dump());  // unsigned stays unsigned
  }
}

TEST(McpArgumentCheck, BrokenArgumentsAreRefusedInWordsForAModel) {
  struct Case {
    const char* tool;
    std::string arguments;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"env_info", R"({"envId":123})", {"`envId` must be a string; got the number 123."}},
      {"env_list",
       R"({"pageNo":"two"})",
       {"`pageNo` must be a whole number from 0 to 4294967295; got the string \"two\"."}},
      {"env_list", R"({"pageSize":4294967296})", {"`pageSize` must be a whole number from 0 to 4294967295"}},
      {"env_list", R"({"pageNo":1.5})", {"got the number 1.5"}},
      {"env_list", R"({"pageNo":-1})", {"`pageNo` must be a whole number"}},
      {"env_list", R"({"pageNo":"+1"})", {"`pageNo` must be"}},
      {"proxy_create",
       R"({"proxyIp":"h","proxyPort":70000,"proxyProvider":0})",
       {"`proxyPort` must be a whole number from 0 to 65535; got the number 70000."}},
      {"env_delete",
       R"({"envIds":"E1"})",
       {"`envIds` must be a non-empty array whose items are each a string; got the string \"E1\"."}},
      {"env_delete", R"({"envIds":[]})", {"`envIds` must be a non-empty array", "got an array of 0 items"}},
      {"group_edit", R"({"id":"18446744073709551616","groupName":"g"})", {"`id` must be a string of digits"}},
      // Past 2^53 a JSON number may have been rounded by the client: it must come as digits.
      {"group_edit",
       R"({"id":9007199254740992,"groupName":"g"})",
       {"`id` must be a string of digits; got the number 9007199254740992, which may have been rounded"}},
      {"tag_delete", R"({"ids":["1",1868548141708648400]})", {"`ids[1]` must be a string of digits"}},
      {"group_edit", R"({"id":"12a","groupName":"g"})", {"`id` must be a string of digits", "got the string \"12a\""}},
      {"group_edit", R"({"id":" 1","groupName":"g"})", {"`id` must be a string of digits"}},
      {"group_edit", R"({"groupName":"g"})", {"`id` is required (a string of digits"}},
      {"group_edit", R"({"id":null,"groupName":"g"})", {"`id` is required"}},
      {"group_delete",
       R"({"ids":["1","x",null]})",
       {"`ids[1]` must be a string of digits", "`ids[2]` must be", "got null"}},
      {"env_set_proxy",
       R"({"proxy":{"proxyPort":"99999"}})",
       {"`proxy.proxyPort` must be a whole number from 0 to 65535"}},
      {"env_set_proxy", R"({"proxy":[]})", {"`proxy` must be an object; got an array of 0 items."}},
      {"env_start", R"({"isHeadless":"yes"})", {"`isHeadless` must be true or false; got the string \"yes\"."}},
      {"env_start",
       R"({"isHeadless":true})",
       {"At least one of `id`, `envId`, `uniqueId` is required; none was given."}},
      {"env_fingerprint_refresh",
       R"({"envId":"1","uniqueId":"2"})",
       {"Only one of `envId`, `uniqueId` may be given; got 2."}},
      {"env_fingerprint_refresh", R"({})", {"Exactly one of `envId`, `uniqueId` is required"}},
      {"env_set_group", R"({"groupName":"g"})", {"At least one of `envIds`, `uniqueIds` is required"}},
      {"cloudphone_update_adb", R"({"ids":["1"]})", {"`enableAdb` is required (true or false)"}},
      {"status", R"({"verbose":true})", {"status takes no arguments; got `verbose`."}},
      {"env_info", R"({"envId":")" + std::string(100, 'x') + R"("})", {}},  // a long string is a string
      {"env_info", R"({"envId":[")" + std::string(100, 'x') + R"("]})", {"got an array of 1 items"}},
      // Each broken rule in one answer, so the model corrects them at once.
      {"proxy_edit",
       R"({"id":"x","proxyPort":"p"})",
       {"`id` must be", "`proxyPort` must be", "`proxyIp` is required", "`proxyProvider` is required"}},
      {"env_update", R"({"a":)" + nested_arrays(qv::mcp::kMaxArgumentDepth) + "}", {"nest deeper than 64 levels"}},
      {"env_update", R"({"a":)" + nested_arrays(200000) + "}", {"nest deeper than 64 levels"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.substr(0, 120));
    Json arguments = Json::parse(c.arguments);
    const std::optional<std::string> refused = qv::mcp::check_arguments(tool(c.tool), arguments);
    if (c.says.empty()) {
      EXPECT_FALSE(refused) << *refused;
      continue;
    }
    ASSERT_TRUE(refused);
    for (const std::string& words : c.says)
      EXPECT_NE(refused->find(words), std::string::npos) << words << "\n" << *refused;
    EXPECT_NE(refused->find("Nothing was sent"), std::string::npos);
    EXPECT_EQ(refused->find("--"), std::string::npos) << *refused;
  }
}

// The one-of failure of the command's body as the one-shot command assembles it from `given` (as
// --json-data), if the one-of is what fails.
std::optional<qv::BodyFailure> command_line_one_of_failure(const qv::mcp::Tool& t, const Json& given) {
  const qv::FlagValues no_flags{std::vector<std::optional<Json>>(t.command->flags.size())};
  Json value = given;
  const qv::BuildContext ctx{*t.command, no_flags, std::nullopt, t.name, &value};
  const qv::Result<Json, qv::BuildFailure> body = qv::build_body(ctx);
  if (body) return std::nullopt;
  const qv::BodyFailure* failure = body.error().as<qv::BodyFailure>();
  if (failure == nullptr) return std::nullopt;
  const bool one_of =
      failure->check == qv::BodyFailure::Check::none_of || failure->check == qv::BodyFailure::Check::both_of;
  return one_of ? std::optional(*failure) : std::nullopt;
}

// A one-of is stated once, in its row: a model is refused from it before anything is built, the
// command line from it once the body is assembled (where the row says the command line holds a
// body to it; elsewhere the API judges), and both name the row's members.
TEST(McpArgumentCheck, AOneOfRefusesAModelAndTheCommandLineFromTheSameRow) {
  std::size_t held_on_the_command_line = 0;
  for (const qv::mcp::Tool& t : qv::mcp::all_tools()) {
    const qv::OneOf& one_of = t.command->one_of;
    if (one_of.members.empty()) continue;
    SCOPED_TRACE(t.name);
    const std::vector<std::string> members(one_of.members.begin(), one_of.members.end());
    std::string listed;
    Json every = Json::object();
    for (const std::string& member : members) {
      listed += (listed.empty() ? "`" : ", `") + member + "`";
      every[member] =
          t.definition["inputSchema"]["properties"][member]["type"] == "array" ? Json::array({"1"}) : Json("1");
    }
    held_on_the_command_line += one_of.command_line ? 1 : 0;
    for (const Json& given : {Json::object(), every}) {
      SCOPED_TRACE(given.dump());
      const bool broken = given.empty() || one_of.exactly_one;
      Json arguments = given;
      const std::optional<std::string> model = qv::mcp::check_arguments(t, arguments);
      EXPECT_EQ(model && model->find(" of " + listed + " ") != std::string::npos, broken) << model.value_or("");
      const std::optional<qv::BodyFailure> line = command_line_one_of_failure(t, given);
      EXPECT_EQ(line.has_value(), broken && one_of.command_line.has_value());
      if (line) {
        EXPECT_EQ(line->members, members);
        EXPECT_EQ(line->check, given.empty() ? qv::BodyFailure::Check::none_of : qv::BodyFailure::Check::both_of);
      }
    }
  }
  EXPECT_GT(held_on_the_command_line, 0u);
}

TEST(McpArgumentCheck, DepthIsCountedToTheLimitOnly) {
  EXPECT_EQ(qv::mcp::nesting_depth(Json(1), 8), 0u);
  EXPECT_EQ(qv::mcp::nesting_depth(Json::parse(R"({"a":[1,{"b":[]}],"c":{}})"), 8), 4u);
  EXPECT_EQ(qv::mcp::nesting_depth(Json::parse(nested_arrays(64)), 64), 64u);
  EXPECT_EQ(qv::mcp::nesting_depth(Json::parse(nested_arrays(100000)), 64), 65u);
}

// Through the server: a refused call is an isError result and nothing reaches the application
// (the port answers nothing, so a call that went out would say so); a call nested 130,000 levels
// deep, in arrays or objects, is answered and the server goes on.
TEST(McpArgumentCheck, TheServerRefusesWithoutSendingAndSurvivesAnyDepth) {
  std::string deep_objects = R"({"envId":"1","a":)";
  for (int i = 0; i < 130000; ++i) deep_objects += R"({"a":)";
  deep_objects += "1" + std::string(130000, '}') + "}";
  const std::string deep_call =
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"env_update","arguments":)" + deep_objects +
      "}}";
  const std::string deep_arrays =
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"env_update","arguments":{"a":)" +
      nested_arrays(130000) + "}}}";
  const Transcript t =
      run_lines({call(1, "env_info", {{"envId", 123}}).dump(), deep_call, deep_arrays, request(4, "ping").dump()},
                {"--port", "1"});
  EXPECT_EQ(t.exit_status, 0) << t.err;
  for (const int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    const Json* response = t.response(id);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ((*response)["result"]["isError"], true);
    const std::string text = (*response)["result"]["content"][0]["text"];
    EXPECT_NE(text.find("Nothing was sent"), std::string::npos) << text;
  }
  EXPECT_NE(t.response(4), nullptr);
}

}  // namespace
}  // namespace mcptest::argument_check_test
