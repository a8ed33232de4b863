#pragma once
// A tool call is the one-shot command with its arguments as --json-data and no flags: the same
// assembly, rules, messages, route and request bytes. Its result shows the answer as the
// command would print it.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/outcome.hpp"
#include "app/session.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// What the server was started with; each call gets it as the command's global options.
struct CallSettings {
  std::optional<std::uint16_t> port;
  std::optional<std::string> api_key;  // --api-key at start; else QV_API_KEY through the world
  std::optional<std::uint64_t> timeout;
};

// The invocation the one-shot command `qv-cli <group> <sub> --json-data <arguments>` parses to,
// except that a member the command writes always keeps the argument's value (the one-shot
// command overwrites it with null). `arguments` null: no --json-data at all.
Invocation tool_invocation(const Tool& tool, const Json* arguments, const CallSettings& settings);

// The tools/call result of an outcome: text content, structuredContent for a JSON object
// answer, isError when the command would not exit 0 or the HTTP status is 400 or more.
Json call_result(const Outcome& outcome);

Json call_tool(Session& session, const Tool& tool, const Json* arguments, const CallSettings& settings);

}  // namespace qv::mcp
