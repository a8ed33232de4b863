// Every member a tool's schema offers reaches the request: each tool is run dry, in-process, with
// a sample value for each property (and its required members), and the request is read back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/failure_words.hpp"
#include "commands/secret_members.hpp"
#include "engine/session.hpp"
#include "qv_mcp/gating.hpp"
#include "qv_mcp/tool_call.hpp"
#include "commands/command_tree.hpp"

namespace mcptest::tool_schema_test {
namespace {

using qv::Json;

// A value the schema accepts, different from every default a rule fills in.
Json sample(const Json& schema) {
  const std::string type = schema.value("type", "");
  if (type == "string") return "s7";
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
  const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; },
                        "/nonexistent/ipc", -1, -1, -1};
  qv::Session session(world, qv::DebugTrace{});
  qv::mcp::Gating all;
  all.allow_destructive = true;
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
    for (const Json& arguments : calls) {
      SCOPED_TRACE(tool->name + " " + arguments.dump());
      qv::Invocation inv = qv::mcp::tool_invocation(*tool, &arguments, port_1);
      inv.cli.dry_run = true;
      const qv::Outcome out = session.perform(inv);
      if (out.shape != qv::Outcome::Shape::Text) {
        ADD_FAILURE() << (out.failure ? qv::command_line_words(*out.failure) : out.display.message);
        continue;
      }
      const std::string wire(out.answer.view());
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

}  // namespace
}  // namespace mcptest::tool_schema_test
