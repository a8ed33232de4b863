// The command line from parsing to the request plan, everything short of sending.
// Input: the arguments, separated by NUL bytes (the program name is fixed).
// Invariants: help, version and usage errors are printable text with a known exit status; a
// parsed command always has a route (never the internal error); a plan's path is absolute and
// its body is JSON; every message is UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "commands/request_plan.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "qv_cli/failure_words.hpp"

using qvfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> args = qvfuzz::nul_separated_args(input);

  const qv::ParseResult parsed = qv::parse_command_line(args, qv::kProgramName);
  if (const auto* display = std::get_if<qv::Display>(&parsed)) {
    require(qv::is_valid_utf8(display->text), "help or error text is not UTF-8", display->text);
    require(!display->text.empty(), "nothing to show");
    require(display->exit_status == (display->to_stderr ? 2 : 0), "exit status does not match the stream",
            display->text);
    return 0;
  }
  const qv::PlanResult plan = qv::plan_request(std::get<qv::Invocation>(parsed));
  if (const auto* failure = std::get_if<qv::BuildFailure>(&plan)) {
    const std::string words = qv::command_line_words(*failure);
    const qv::ExitStatus status = qv::exit_status_of(*failure);
    require(status == 1 || status == 2, "internal error on a parsed command", words);
    require(qv::is_valid_utf8(words), "error message is not UTF-8", words);
    return 0;
  }
  const qv::RequestPlan& request = std::get<qv::RequestPlan>(plan);
  require(request.method == "GET" || request.method == "POST", "unknown method", request.method);
  require(request.path.starts_with("/"), "path is not absolute", request.path);
  if (request.body) {
    require(!nlohmann::json::parse(*request.body, nullptr, false).is_discarded(), "body is not JSON", *request.body);
  }
  return 0;
}
