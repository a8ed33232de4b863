#pragma once
// Turns a parsed command into the one request of the run.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/parser.hpp"
#include "commands/run_options.hpp"
#include "http/request_sender.hpp"

namespace qv {

// A plan, or the local failure before any request: a body check, the given JSON, a refusal.
using PlanResult = std::variant<RequestPlan, BuildFailure>;

// What --json-file PATH holds: its one JSON value and the size of its text.
struct JsonFileContent {
  Json value;
  std::uint64_t size = 0;
};

// The content of --json-file PATH, or why it cannot be had (UnreadableJsonFile, InvalidJson).
using JsonFileReader = std::function<Result<JsonFileContent, BuildFailure>(std::string_view path)>;

// From the command's own row: its route, then the refusal check, then the body (assembled,
// checked by the rules, path completed), written once. The invocation names the rows, so a
// test reaches the internal-error path (a command without a route) through a tree of its own.
// --json-file is read through `read_json_file` where --json-data would be read: after the route
// and the refusal, and never for a command that sends no body. Without a reader it is not read.
// The invocation's json_value is taken there too, as the value --json-data's text would give.
[[nodiscard]] PlanResult plan_request(const Invocation& inv, const JsonFileReader& read_json_file = {});
// The same with the run-level options the caller has read from the invocation already.
[[nodiscard]] PlanResult plan_request(const Invocation& inv, const Cli& cli, const JsonFileReader& read_json_file = {});

}  // namespace qv
