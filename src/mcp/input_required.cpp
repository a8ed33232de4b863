/*
 * Settles a call that needs a person's confirmation without the server remembering anything
 * between the first call and its retry. The question goes out with a sealed state bound to the
 * tool, the arguments and a lapse time, and the retry brings both state and answer back.
 * stateless_round tests client ability, message shape, seal and answer in that order, and each
 * test that fails ends the round. The run result is reached only through a valid seal and a
 * confirmed answer.
 */
#include "mcp/input_required.hpp"

#include "mcp/confirmation.hpp"
#include "mcp/revisions.hpp"

namespace qv::mcp {

namespace {

// Each question gets a new seal, whose lifetime counts from `now`. The question sits under its
// key, as in {"confirm": {"method": "elicitation/create", ...}}, and the answer is looked up under
// the same key.
StatelessRound ask(const RequestStateSeal& seal, const Tool& tool, const Json* arguments,
                   RequestStateSeal::Clock::time_point now) {
  Json request = {{"method", "elicitation/create"}, {"params", confirmation_request_params(tool, arguments, true)}};
  Json result = {{"resultType", "input_required"},
                 {"inputRequests", {{std::string(kConfirmationInputKey), std::move(request)}}},
                 {"requestState", seal.seal(tool.name, arguments, now)}};
  return {StatelessRound::Kind::answer, std::move(result), {}};
}

StatelessRound refuse(std::string message) {
  return {StatelessRound::Kind::refuse, nullptr, "Invalid params: " + std::move(message)};
}

StatelessRound not_run(const Tool& tool, NotRun why) {
  return {StatelessRound::Kind::answer, not_run_result(tool, why), {}};
}

}  // namespace

StatelessRound stateless_round(const RequestStateSeal& seal, const Tool& tool, const Json* arguments,
                               const Json& params, RequestStateSeal::Clock::time_point now) {
  // Never offered to a client that did not declare it can show the form.
  const Json* capabilities = client_capabilities(params);
  if (capabilities == nullptr || !can_ask_in_form(*capabilities)) return not_run(tool, NotRun::cannot_ask);

  const auto responses = params.find("inputResponses");
  const auto state = params.find("requestState");
  const bool has_responses = responses != params.end();
  const bool has_state = state != params.end();
  // Neither member present marks a first call, so this is where the question is first asked.
  if (!has_responses && !has_state) return ask(seal, tool, arguments, now);
  if (has_responses && !responses->is_object()) return refuse("inputResponses must be an object");
  if (has_state && !state->is_string()) return refuse("requestState must be a string");
  // Every question carries a state; an answer without one answers nothing this server asked.
  if (!has_state) return refuse("inputResponses came without the requestState of the question they answer");

  // The seal covers the arguments as JSON text, and null arguments add no text at all: a question
  // asked with null `arguments` and retried with {} comes out as forged. The time is compared only
  // after the seal matches, so lapsed means a state made for this very call. Any answer that came
  // with it is dropped and the person is asked anew.
  switch (seal.check(state->get_ref<const std::string&>(), tool.name, arguments, now)) {
    case RequestStateSeal::Check::forged:
      return refuse(
          "requestState does not belong to this call: a retry must carry the first call's tool and arguments "
          "unchanged and the state as it was given");
    case RequestStateSeal::Check::lapsed: return ask(seal, tool, arguments, now);  // ask again
    case RequestStateSeal::Check::valid: break;
  }
  // A state without its answer: the answer is missing, so the question is asked again.
  if (!has_responses) return ask(seal, tool, arguments, now);
  const auto answer = responses->find(std::string(kConfirmationInputKey));
  if (answer == responses->end()) return ask(seal, tool, arguments, now);
  const Answer read = read_answer(*answer);
  if (read == Answer::confirmed) return {StatelessRound::Kind::run, nullptr, {}};
  return not_run(tool, not_run_for(read));
}

}  // namespace qv::mcp
