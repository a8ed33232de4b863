/*
 * Decides whether a tool call must wait for a person, words the question, reads the answer and
 * builds the result of a call that did not run. The message is put together from the tool's
 * description and its arguments, with a limit on each value, on each list and on the whole, so the
 * closing line always fits. An answer is read strictly: only an explicit accept with the box
 * ticked is a yes. The functions keep no state between calls; whoever asks must hold the call
 * until the answer has been read.
 */
#include "mcp/confirmation.hpp"

#include <algorithm>

#include "commands/request_plan.hpp"
#include "common/escape.hpp"
#include "mcp/tool_call.hpp"

namespace qv::mcp {

namespace {

// A dialog shows a few lines; the rest of a long value or list is counted, not shown.
constexpr std::size_t kMaxValueChars = 400;
constexpr std::size_t kMaxListItems = 10;
constexpr std::size_t kMaxMessageChars = 2000;

// Cut at a character boundary, never inside a UTF-8 sequence.
std::string shortened(std::string text, std::size_t max_chars) {
  if (text.size() <= max_chars) return text;
  // The size is above max_chars here, so text[end] exists. With a limit of 400 and a three-byte
  // character at bytes 399 to 401, byte 400 is a continuation byte, so end steps back to 399 and
  // the whole character is dropped. The dots come on top: the result can be max_chars + 3 bytes
  // long.
  std::size_t end = max_chars;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "...";
}

// A long text is cut, and says so: the person sees that there is more than is shown.
std::string shown_text(std::string text) {
  if (text.size() <= kMaxValueChars) return text;
  // Taken before the move below empties the text. A value of 1000 bytes ends in "... (1000 bytes
  // in all)".
  const std::size_t size = text.size();
  return shortened(std::move(text), kMaxValueChars) + " (" + std::to_string(size) + " bytes in all)";
}

std::string shown_value(const Json& value) {
  if (value.is_array()) {
    std::string out;
    const std::size_t shown = std::min(value.size(), kMaxListItems);
    for (std::size_t i = 0; i < shown; ++i) {
      if (i > 0) out += ", ";
      out += shown_text(write_json(value[i]));
    }
    // Twelve items show the first ten, then ", and 2 more (12 items)". Ten long items can still
    // pass the limit of the whole message, which confirmation_message enforces.
    if (value.size() > shown) out += ", and " + std::to_string(value.size() - shown) + " more";
    return out + " (" + std::to_string(value.size()) + (value.size() == 1 ? " item)" : " items)");
  }
  return shown_text(write_json(value));
}

// Each reason is a fragment without a final period, because not_run_result sets it between "was
// not run: " and its own closing sentence.
std::string not_run_reason(NotRun why) {
  switch (why) {
    case NotRun::declined: return "the person declined to confirm it";
    case NotRun::dismissed: return "the person closed the question without confirming it";
    case NotRun::unreadable: return "the client did not return a usable answer to the confirmation question";
    case NotRun::cannot_ask:
      return "it needs a person's confirmation, and this client cannot ask for one (it does not support "
             "elicitation forms). The server's operator can start it with the allow-destructive option to list "
             "these tools without asking";
    case NotRun::no_answer: return "no answer to the confirmation question came in time";
    case NotRun::input_ended: return "the client closed the connection before the person answered";
  }
  return {};
}

}  // namespace

bool needs_confirmation(const Tool& tool) { return tool.command->tool.effect == Effect::Destroys; }

bool would_send(const Tool& tool, const Json* arguments, const GivenOptions& given) {
  // The plan is built only to learn whether it can be, then dropped; nothing is sent by planning.
  return std::holds_alternative<RequestPlan>(plan_request(tool_invocation(tool, arguments, given)));
}

bool can_ask_in_form(const Json& client_capabilities) {
  if (!client_capabilities.is_object()) return false;
  const auto elicitation = client_capabilities.find("elicitation");
  if (elicitation == client_capabilities.end() || !elicitation->is_object()) return false;
  // `{}` and `{"form": {}}` both pass, while an object that names only other modes does not.
  return elicitation->empty() || elicitation->contains("form");
}

std::string confirmation_message(const Tool& tool, const Json* arguments) {
  std::string out = "Allow " + tool.name + " to run? " + std::string(tool.command->about) + ".";
  if (arguments == nullptr || arguments->empty()) {
    out += "\nIt was given no arguments.";
  } else {
    out += "\nIt will act on:";
    for (const auto& [member, value] : arguments->items()) {
      // Values come out as JSON, escaped; a member's name is escaped here, so each stays on its line.
      out += "\n  " + shortened(escape_controls(member), kMaxValueChars) + ": " + shown_value(value);
    }
  }
  constexpr std::string_view kClosing = "\nNothing is sent to the application unless you confirm.";
  constexpr std::size_t kEllipsis = 3;
  // The closing line is 55 bytes, so the rest is cut at 1942: 1942 + 3 for the dots + 55 makes
  // 2000. Cutting before the closing is added keeps that promise in view however long the
  // arguments are.
  return shortened(std::move(out), kMaxMessageChars - kClosing.size() - kEllipsis) + std::string(kClosing);
}

Json confirmation_request_params(const Tool& tool, const Json* arguments, bool with_mode) {
  Json params = Json::object();
  if (with_mode) params["mode"] = "form";
  params["message"] = confirmation_message(tool, arguments);
  params["requestedSchema"] = {
      {"type", "object"},
      {"properties",
       {{std::string(kConfirmMember),
         {{"type", "boolean"},
          {"title", "Run " + tool.name},
          {"description", "Yes runs it once with the arguments shown; no leaves everything as it is."},
          {"default", false}}}}},
      {"required", {std::string(kConfirmMember)}},
  };
  return params;
}

Answer read_answer(const Json& elicit_result) {
  if (!elicit_result.is_object()) return Answer::unreadable;
  const auto action = elicit_result.find("action");
  if (action == elicit_result.end() || !action->is_string()) return Answer::unreadable;
  if (*action == "decline") return Answer::declined;
  if (*action == "cancel") return Answer::dismissed;
  if (*action != "accept") return Answer::unreadable;
  const auto content = elicit_result.find("content");
  // An accept without a form body has no ticked box to point to, so it counts as a no, not as a
  // broken answer.
  if (content == elicit_result.end() || !content->is_object()) return Answer::declined;
  const auto confirm = content->find(std::string(kConfirmMember));
  // Compared with the JSON boolean: the string "true" or the number 1 does not confirm.
  return confirm != content->end() && *confirm == true ? Answer::confirmed : Answer::declined;
}

NotRun not_run_for(Answer answer) {
  switch (answer) {
    case Answer::declined: return NotRun::declined;
    case Answer::dismissed: return NotRun::dismissed;
    // A confirmed answer has no reason for not running. Callers handle it first; if one came here
    // it would read as unreadable.
    case Answer::confirmed:
    case Answer::unreadable: break;
  }
  return NotRun::unreadable;
}

Json not_run_result(const Tool& tool, NotRun why) {
  std::string text = tool.name + " was not run: " + not_run_reason(why) + ". Nothing was sent to the application.";
  return {{"isError", true}, {"content", Json::array({{{"type", "text"}, {"text", std::move(text)}}})}};
}

}  // namespace qv::mcp
