// Every member a tool's schema offers reaches the request: each tool is run dry, in-process, with
// a sample value for each property (and its required members), and the request is read back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "commands/secret_members.hpp"
#include "common/json_text.hpp"
#include "engine/session.hpp"
#include "mcp/argument_check.hpp"
#include "mcp/gating.hpp"
#include "mcp/tool_call.hpp"
#include "qv_cli/failure_words.hpp"

namespace mcptest::tool_schema_test {
namespace {

using qv::Json;

// A value the schema accepts, different from every default a rule fills in.
Json sample(const Json& schema) {
  const std::string type = schema.value("type", "");
  if (type == "string") return schema.contains("pattern") ? "7" : "s7";
  if (type == "boolean") return false;
  if (type == "integer") return 7;
  if (type == "array") return Json::array({sample(schema["items"])});
  if (type == "object") {
    Json object = Json::object();
    if (schema.contains("properties")) {
      for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it) {
        object[it.key()] = sample(it.value());
      }
    } else {
      object["k"] = "v";
    }
    return object;
  }
  return "s7";
}

TEST(McpToolSchema, EveryOfferedMemberReachesTheRequest) {
  const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; }, "/nonexistent/ipc",
                        -1, -1, -1};
  qv::Session session(world, qv::DebugTrace{});
  qv::mcp::Gating all;
  all.allow_destructive = true;
  all.groups = {"all"};
  qv::GivenOptions port_1(qv::global_options().size());
  port_1[*qv::global_option_named("port")] = 1;
  for (const qv::mcp::Tool* tool : qv::mcp::listed_tools(all)) {
    const Json& schema = tool->definition["inputSchema"];
    if (!schema.contains("properties")) continue;
    const Json& properties = schema["properties"];
    Json every = Json::object();
    for (auto prop = properties.begin(); prop != properties.end(); ++prop) every[prop.key()] = sample(prop.value());
    // Every member at once, except where the command takes exactly one of two.
    std::vector<Json> calls{every};
    if (tool->name == "env_fingerprint_refresh") {
      calls = {every, every};
      calls[0].erase("uniqueId");
      calls[1].erase("envId");
    }
    for (Json& arguments : calls) {
      SCOPED_TRACE(tool->name + " " + arguments.dump());
      // Through the check first, as a call is: the arguments then hold the request's form.
      if (const auto refused = qv::mcp::check_arguments(*tool, arguments)) ADD_FAILURE() << *refused;
      qv::Invocation inv = qv::mcp::tool_invocation(*tool, &arguments, port_1);
      inv.option_values[*qv::global_option_named("dry-run")] = true;
      const qv::Outcome out = session.perform(inv);
      const qv::Outcome::Text* shown = out.as<qv::Outcome::Text>();
      if (shown == nullptr) {
        const qv::Outcome::Usage* usage = out.as<qv::Outcome::Usage>();
        ADD_FAILURE() << (out.failure() != nullptr ? qv::command_line_words(*out.failure())
                          : usage != nullptr       ? usage->display.message
                                                   : "an answer");
        continue;
      }
      const std::string wire(shown->bytes.view());
      const std::size_t blank = wire.find("\r\n\r\n");
      ASSERT_NE(blank, std::string::npos) << wire;
      const std::string request_line = wire.substr(0, wire.find("\r\n"));
      const Json body = Json::parse(wire.substr(blank + 4));
      for (auto member = arguments.begin(); member != arguments.end(); ++member) {
        // A dry run shows secret members (a proxy password, at any depth) as <redacted>.
        const Json shown = Json::parse(qv::redact_secret_members(Json{{member.key(), member.value()}}.dump()));
        const bool in_body = body.contains(member.key()) && body[member.key()] == shown[member.key()];
        // An identifier that completes the path is there instead of the body.
        const bool in_path = tool->command->complete_path != nullptr &&
                             request_line.find("/" + member.value().dump() + " ") != std::string::npos;
        EXPECT_TRUE(in_body || in_path) << member.key() << " is lost: " << request_line << " " << body.dump();
      }
    }
  }
}

// A tool's arguments reach the plan as a value, not as --json-data text: the request, or the
// message, is the one-shot command's with the same JSON as --json-data, for values whose types
// a writer and a reader could change (the widest integers, floats, a signed zero, a NUL in a
// string), through the generic assembly, an assembler of its own, a path completion and a
// failed rule. None of these names a member the command writes always.
TEST(McpToolSchema, ArgumentsGiveTheBytesOfTheSameJsonData) {
  const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; }, "/nonexistent/ipc",
                        -1, -1, -1};
  qv::Session session(world, qv::DebugTrace{});
  qv::GivenOptions port_1(qv::global_options().size());
  port_1[*qv::global_option_named("port")] = 1;
  struct Case {
    const char* tool;
    const char* words;  // the one-shot command's
    const char* arguments;
  };
  const Case cases[] = {
      {"env_start", "env start",
       R"({"envId":18446744073709551615,"low":-9223372036854775808,"over":18446744073709551616,"f":1e300,)"
       R"("tenth":0.1,"negzero":-0,"fzero":-0.0,"one":1.0,"s":"a\u0000\"\u00e9\ud83d\ude00\n","n":null,)"
       R"("deep":{"a":[1,[2,[3,{"b":[]}]]]},"dup":1,"dup":2})"},
      {"env_start", "env start", R"({})"},
      {"env_set_proxy", "env set-proxy", R"({"envIds":[1,-0],"proxy":{"proxyProvider":"0","port":65536}})"},
      {"schedule_subtask_detail", "schedule subtask-detail", R"({"id":-0})"},
      {"schedule_subtask_detail", "schedule subtask-detail", R"({"id":18446744073709551615})"},
      {"schedule_subtask_detail", "schedule subtask-detail", R"({"id":2.5e-7})"},
      {"schedule_subtask_detail", "schedule subtask-detail", R"({"id":{}})"},
      {"cloudphone_create", "cloudphone create", R"({"quantity":-0})"},
      {"cloudphone_create", "cloudphone create", R"({"skuId":-1,"quantity":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    const qv::mcp::Tool* tool = nullptr;
    for (const qv::mcp::Tool& candidate : qv::mcp::all_tools()) {
      if (candidate.name == c.tool) tool = &candidate;
    }
    ASSERT_NE(tool, nullptr);
    const Json arguments = Json::parse(c.arguments);
    qv::Invocation inv = qv::mcp::tool_invocation(*tool, &arguments, port_1);
    inv.option_values[*qv::global_option_named("dry-run")] = true;
    const qv::Outcome by_value = session.perform(inv);

    std::vector<std::string> words{"--port", "1", "--dry-run"};
    for (std::string_view rest = c.words; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      words.emplace_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    words.push_back("--json-data");
    words.push_back(qv::write_json(arguments));  // what the tool call once handed the plan
    const std::vector<std::string_view> views(words.begin(), words.end());
    const qv::Outcome by_text = session.perform(views);

    EXPECT_EQ(by_value.shape.index(), by_text.shape.index());
    EXPECT_EQ(by_value.exit_status, by_text.exit_status);
    const auto message = [](const qv::Outcome& out) {
      return out.failure() != nullptr ? qv::command_line_words(*out.failure()) : std::string();
    };
    const auto shown = [](const qv::Outcome& out) {
      const qv::Outcome::Text* text = out.as<qv::Outcome::Text>();
      return text != nullptr ? std::string(text->bytes.view()) : std::string();
    };
    EXPECT_EQ(message(by_value), message(by_text));
    EXPECT_EQ(shown(by_value), shown(by_text));
  }
}

}  // namespace
}  // namespace mcptest::tool_schema_test
