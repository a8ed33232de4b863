#pragma once
// Asking a person before a tool destroys data: the question and its yes/no form, what counts as
// a yes, and the results of a call that did not get one. Both protocol eras ask the same
// question; they differ only in how it travels (elicitation.hpp, input_required.hpp).
#include <string>

#include "cli/parser.hpp"
#include "common/json_text.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// The one member of the form: true runs the call.
inline constexpr std::string_view kConfirmMember = "confirm";

// Whether a call of this tool waits for a person under the gating of `--confirm-destructive`.
bool needs_confirmation(const Tool& tool);

// Whether the call would reach the application at all: a call that its own checks refuse (a
// missing member, a wrong body) is not worth a person's question, and fails as it would anyway.
bool would_send(const Tool& tool, const Json* arguments, const GivenOptions& given);

// Whether these client capabilities (an initialize's `capabilities`, or a stateless request's
// clientCapabilities) let the server ask in a form: `elicitation` declared, empty (which reads
// as form) or naming `form`.
bool can_ask_in_form(const Json& client_capabilities);

// The question: the tool, what it does, and what it will act on, from the arguments (values
// shortened, long lists counted), one short text for a dialog.
std::string confirmation_message(const Tool& tool, const Json* arguments);

// The params of an elicitation/create in form mode. `with_mode`: the revision that has the
// `mode` member (older ones have only the form and leave it out).
Json confirmation_request_params(const Tool& tool, const Json* arguments, bool with_mode);

enum class Answer {
  confirmed,   // accept, with the form's box ticked
  declined,    // decline, or accept leaving it unticked
  dismissed,   // cancel: closed without a choice
  unreadable,  // no usable ElicitResult
};

// What an ElicitResult says.
Answer read_answer(const Json& elicit_result);

// Why a call was not run, for the tool result a model reads.
enum class NotRun {
  declined,
  dismissed,
  unreadable,   // the client answered with an error or something that is not an answer
  cannot_ask,   // the client cannot show a form
  no_answer,    // the question's time ran out
  input_ended,  // the client went away before answering
};

// Why a call whose answer was not a confirmation was not run.
NotRun not_run_for(Answer answer);

// A tools/call result with isError that says the tool was not run, why, and that nothing was sent.
Json not_run_result(const Tool& tool, NotRun why);

}  // namespace qv::mcp
