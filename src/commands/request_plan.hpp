#pragma once
// Turns a parsed command into the one request of the run.
#include <string>
#include <variant>

#include "http/request_sender.hpp"
#include "cli/parser.hpp"

namespace qv {

// A local failure before the request: the message for the error line and the exit status.
struct PlanFailure {
  std::string message;
  ExitStatus exit_status = Exit::failure;
};

using PlanResult = std::variant<RequestPlan, PlanFailure>;

// From the command's own row: its route, then the refusal check, then the body (assembled,
// checked by the rules, path completed), written once. The invocation names the rows, so a
// test reaches the internal-error path (a command without a route) through a tree of its own.
PlanResult plan_request(const Invocation& inv);

}  // namespace qv
