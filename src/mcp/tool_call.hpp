#pragma once
// A tool call is the one-shot command with its arguments as --json-data and no flags: the same
// assembly, rules, messages, route and request bytes. The arguments reach the body as the
// value they are, in --json-data's place, not as text to be read again. Its result shows the answer as the
// command would print it.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/outcome.hpp"
#include "engine/session.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// The invocation the one-shot command `qv-cli <group> <sub> --json-data <arguments>` parses to,
// except that a member the command writes always keeps the argument's value (the one-shot
// command overwrites it with null). `arguments` null: no --json-data at all. `given`: the global
// options the server was started with (--port, --api-key, --timeout), as if given before the
// command's words; without --api-key the key is QV_API_KEY through the world.
Invocation tool_invocation(const Tool& tool, const Json* arguments, const GivenOptions& given);

// What shapes every result: the most characters it carries and the key it never shows.
struct ResultRules {
  std::size_t max_chars = kDefaultMaxResultChars;
  std::string key;  // empty: no key to mask
};

// The tools/call result of an outcome: text content, structuredContent for a JSON object
// answer, isError when the command would not exit 0 or the HTTP status is 400 or more.
// Within `rules.max_chars` for text and structuredContent together: an answer whose two copies
// do not fit keeps the text alone, and one whose text does not fit is cut (see result_budget)
// with a note naming the tool's arguments that ask for less. structuredContent is left out when
// the answer holds a number a value would round; the text keeps its digits.
Json call_result(const Outcome& outcome, const Tool& tool, const ResultRules& rules);

// `stop_fd`: see Session::perform.
Json call_tool(Session& session, const Tool& tool, const Json* arguments, const GivenOptions& given,
               const ResultRules& rules, int stop_fd = -1);

}  // namespace qv::mcp
