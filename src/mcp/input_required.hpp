#pragma once
// The stateless revision's way of asking: no request goes from the server to the client. The
// first tools/call of a tool that needs a person is answered with an input_required result that
// carries the question and a sealed requestState; the client asks the person and calls again
// with the answer in inputResponses and the state echoed. Only that retry, verified against its
// own tool and arguments, is run.
#include <string>

#include "common/json_text.hpp"
#include "mcp/request_state.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// The key of the one question in inputRequests and inputResponses.
inline constexpr std::string_view kConfirmationInputKey = "confirm";

struct StatelessRound {
  enum class Kind {
    run,     // confirmed: run the call
    answer,  // answer with `result` (input_required, or a tool error result), nothing sent
    refuse,  // a JSON-RPC error -32602 with `message`, nothing sent
  };
  Kind kind = Kind::answer;
  Json result;
  std::string message;
};

// What a stateless tools/call (its whole params) of a tool that needs confirmation comes to.
// An input_required result is complete but for the revision's marks (resultType and `_meta`),
// which the caller adds to every result alike; its resultType is set here.
StatelessRound stateless_round(const RequestStateSeal& seal, const Tool& tool, const Json* arguments,
                               const Json& params, RequestStateSeal::Clock::time_point now);

}  // namespace qv::mcp
