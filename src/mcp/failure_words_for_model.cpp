/*
 * Turns a failure, or an HTTP error status, into sentences that tell a model what happened and
 * what to do next. model_words picks the wording by the kind of fact in the failure; request
 * failures branch again by how far the request got. That is the distinction to preserve: texts
 * that say nothing was sent may invite another call, while those for a request that may have gone
 * out tell the model to check the state first. Where only the user can help, the text says so.
 */
#include "mcp/failure_words_for_model.hpp"

#include <cerrno>
#include <cstring>
#include <variant>

#include "cli/command_table.hpp"
#include "common/json_error.hpp"

namespace qv::mcp {

namespace {

// Lower case because it mostly stands inside a sentence; capitalized() is for the places where it
// opens one.
constexpr std::string_view kApplication = "the Quorvanta application";

std::string backticked(const std::string& member) { return "`" + member + "`"; }

std::string_view kind_words(MemberKind kind) {
  switch (kind) {
    case MemberKind::boolean: return "a boolean (true or false)";
    case MemberKind::array: return "an array";
    case MemberKind::non_empty_array: return "a non-empty array";
    case MemberKind::path_id: return "a string or a number";
    case MemberKind::any: break;
  }
  // Completes "requires `x` to be given", for a member whose kind does not matter.
  return "given";
}

std::string body_words(const BodyFailure& body) {
  using Check = BodyFailure::Check;
  const std::string& label = body.label;
  // The checks on two members read at(0) and at(1), those on one read at(0). A failure built with
  // fewer names would throw here instead of giving a text.
  switch (body.check) {
    case Check::not_object:
      return label + " takes its arguments as an object of named members; call it again with an object.";
    case Check::both_of:
      return label + " accepts exactly one of " + backticked(body.members.at(0)) + " or " +
             backticked(body.members.at(1)) + "; call it again with only one of them.";
    case Check::none_of: {
      const std::string either = backticked(body.members.at(0)) + " or " + backticked(body.members.at(1));
      // The two wordings differ because sending both members is wrong in the first case and
      // allowed in the second.
      if (body.exactly_one) return label + " requires exactly one of " + either + "; call it again with one of them.";
      return label + " requires one of " + either + "; call it again with at least one of them.";
    }
    case Check::missing:
      return label + " requires " + backticked(body.members.at(0)) + "; call it again with that argument.";
    case Check::wrong_kind:
      return label + " requires " + backticked(body.members.at(0)) + " to be " +
             std::string(kind_words(body.expected)) + "; call it again with a value of that kind.";
  }
  return label + " refused its arguments.";
}

std::string on_port(const RequestFailure& failure) {
  // Without a known port the sentence still works, it just names the application alone.
  if (!failure.port) return std::string(kApplication);
  return std::string(kApplication) + " on port " + std::to_string(*failure.port);
}

std::string capitalized(std::string text) {
  // Only ASCII letters change, whatever the locale; empty text and text that starts otherwise come
  // back as they are.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string seconds(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  // 30000 ms reads "30 s", but 1500 ms stays "1500 ms", so no limit is rounded.
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// The cause in a few plain words, for the failures where it helps to know it.
std::string cause_words(const FailureCause& cause) {
  // At most one of these matches, as the cause holds one alternative at a time. A Deadline gives
  // no words here; the timeout case of request_words reads it directly.
  if (const auto* os = std::get_if<cause::OsError>(&cause)) return os->text;
  if (const auto* protocol = std::get_if<cause::ProtocolError>(&cause)) return protocol->text;
  if (const auto* decode = std::get_if<cause::DecodeError>(&cause)) return decode->coding + ": " + decode->text;
  if (const auto* coding = std::get_if<cause::UnsupportedCoding>(&cause)) {
    return "an answer coded as " + coding->coding + ", which this server cannot read";
  }
  if (const auto* exception = std::get_if<cause::Exception>(&cause)) return exception->text;
  return {};
}

constexpr std::string_view kCheckFirst =
    " The request was sent and may have been carried out: check the current state (for example with a listing "
    "or status tool) before calling again.";

std::string request_words(const RequestFailure& failure) {
  const std::string where = on_port(failure);
  switch (failure.kind) {
    case FailureKind::connect:
      // A refused connection gets its own text because the remedy is plain: nothing is listening
      // on that port, so the application has to be started or the port corrected.
      if (failure.refused()) {
        return "Nothing was sent: " + where +
               " is not running or not accepting connections (connection refused). Ask the user to start the "
               "application (or to check its local API port), then call the tool again.";
      }
      return "Nothing was sent: could not connect to " + where + " (" + cause_words(failure.cause) +
             "). Ask the user to check that the application is running, then call the tool again.";
    case FailureKind::timeout: {
      const auto* deadline = std::get_if<cause::Deadline>(&failure.cause);
      const std::string limit = deadline != nullptr ? " within " + seconds(deadline->limit) : "";
      // The deadline's own phase comes first, then the failure's, and with neither the timeout is
      // worded as one of connecting. A 30000 ms deadline that ran out after connecting and writing
      // gives "no answer came within 30 s".
      const Phase phase = deadline != nullptr ? deadline->phase : failure.phase.value_or(Phase::connect);
      if (phase == Phase::connect) {
        return "Nothing was sent: " + where + " did not accept the connection" + limit +
               ". It may be starting or busy; wait a moment and call the tool again.";
      }
      // Part of the request may have arrived, so this can no longer say that nothing was sent.
      if (phase == Phase::write) {
        return capitalized(where) + " did not take the whole request" + limit + "." + std::string(kCheckFirst);
      }
      return "The request went to " + where + " but no answer came" + limit + " (the application may be busy)." +
             std::string(kCheckFirst);
    }
    case FailureKind::write:
      return "The connection to " + where + " broke while the request was being sent (" + cause_words(failure.cause) +
             ")." + std::string(kCheckFirst);
    // All four happen once an answer is being read, so the request has gone out and only its
    // outcome is unknown. Inviting a plain repeat could carry the operation out twice.
    case FailureKind::read_head:
    case FailureKind::read_body:
    case FailureKind::protocol:
    case FailureKind::decode:
      return "The answer of " + where + " could not be read (" + cause_words(failure.cause) + ")." +
             std::string(kCheckFirst);
    // Tells the model that the key is not an argument, so it does not try to mend the call by
    // passing one.
    case FailureKind::invalid_header_value:
      return "Nothing was sent: the API key this server was started with cannot be sent in a request header. The "
             "user must correct the key in the server's configuration; it is never an argument.";
    case FailureKind::internal:
    // Both share the closing text, which advises against a repeat because the same call would fail
    // in the same way.
    case FailureKind::unsupported_method: break;
  }
  return "Nothing was sent: an internal error of this server (" + cause_words(failure.cause) +
         "). Calling again will not help; report it to the user.";
}

// One overload for each kind of fact. std::visit needs a match for every alternative, so a new
// kind does not compile until it has words here.
struct Words {
  std::string operator()(const BodyFailure& body) const { return body_words(body); }
  std::string operator()(const InvalidJson& json) const {
    return "The arguments could not be read as JSON (" + json_error_description(json.error) +
           "); call the tool again with an object.";
  }
  std::string operator()(const UnreadableJsonFile& file) const {
    return "An internal error of this server: a file it needed could not be read (" +
           std::string(std::strerror(file.os_error)) + "). Report it to the user.";
  }
  std::string operator()(const Refusal& refusal) const {
    // The reason comes from the command's own entry and is set in mid-sentence, so it should be
    // written without a final period.
    return "This operation is not available through this server: " + std::string(refusal.command->refusal) +
           ". Ask the user to do it in the application.";
  }
  std::string operator()(const NoPort&) const {
    // Unlike a refused connection, no port was found to try, so the text cannot name one.
    return "Nothing was sent: " + std::string(kApplication) +
           " could not be found (it is not running, or it did not tell its local API port). Ask the user to start "
           "the application, then call the tool again.";
  }
  std::string operator()(const RequestFailure& request) const { return request_words(request); }
  std::string operator()(const Inconsistency& inconsistency) const {
    return "An internal error of this server: " + inconsistency.what +
           ". Calling again will not help; report it "
           "to the user.";
  }
};

}  // namespace

std::string model_words(const Failure& failure) { return std::visit(Words{}, failure.fact); }

std::string http_error_words(unsigned status, const std::string& reason) {
  std::string words = "The application answered with HTTP status " + std::to_string(status);
  // With status 404 and the reason "Not Found" this reads "HTTP status 404 Not Found"; with an
  // empty reason the number stands alone.
  if (!reason.empty()) words += " " + reason;
  // The sentence points to "the text above", so the caller has to place these words after the
  // application's answer.
  words += " (an error; its answer is the text above). ";
  // Tested before the general advice at the end, which would send the model to correct arguments
  // that are not at fault.
  if (status == 401 || status == 403) {
    return words +
           "The API key this server was started with was refused; the user must set the right key in the "
           "server's configuration (it is never an argument).";
  }
  // A server error leaves open whether the operation took effect, so the advice is to look first,
  // as for a request whose answer was lost.
  if (status >= 500) {
    return words +
           "The application failed while handling the request; it may or may not have been carried out. "
           "Check the current state before calling again.";
  }
  // Every other status ends here, such as 400 or 404, where changed arguments can make a
  // difference.
  return words + "Correct the arguments the answer points at, then call the tool again.";
}

}  // namespace qv::mcp
