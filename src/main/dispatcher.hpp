#pragma once
// Turns a parsed command into the one request of the run.
#include <string>
#include <variant>

#include "http/request_sender.hpp"
#include "main/parser.hpp"

namespace qv {

// A local failure before the request: the message for the error line and the exit status.
struct DispatchFailure {
  std::string message;
  int exit_status = 2;
};

inline constexpr int kExitInternalError = 70;

using DispatchResult = std::variant<RequestPlan, DispatchFailure>;

// Route first, then the refusal check, then the group's payload builder, then path completion.
DispatchResult plan_request(const Invocation& inv);

}  // namespace qv
