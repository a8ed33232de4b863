#pragma once
// The outcome of one operation as a value: what a one-shot run would print, where, and the exit
// status it would end with. Nothing is printed until the reporter is handed it.
#include <optional>
#include <string>

#include "common/byte_buffer.hpp"
#include "common/exit_status.hpp"
#include "http/request_failure.hpp"
#include "http/request_sender.hpp"

namespace qv {

// An answer with an HTTP status of this or more is an error to --fail and to tool calls.
inline constexpr unsigned kFirstErrorStatus = 400;

struct Outcome {
  enum class Shape {
    Answer,         // the API answered: `answer` on stdout with a line feed
    Text,           // help, version or a shown request: `answer` on stdout as it is
    FailureObject,  // the request failed before an answer: {"error":true,"message":...} on stdout
    ErrorLine,      // a local failure: "Error: <message>" on stderr
    Usage,          // help or a usage error on stderr: `usage_text` as it is
  };

  Shape shape = Shape::ErrorLine;
  ExitStatus exit_status = Exit::ok;
  ByteBuffer answer;       // Answer: the body as read; Text: the bytes to print
  unsigned http_status = 0;  // Answer: the HTTP status
  std::string reason;        // Answer: its reason phrase, decoded, control characters escaped
  // FailureObject, ErrorLine: the message. Usage: the error's own words (empty for bare help).
  // Answer under --fail with a status of 400 or more: the "HTTP status ..." line's text.
  std::string message;
  std::string usage_text;  // Usage: the whole text for stderr
  std::optional<RequestFailure> failure;  // FailureObject: why the request got no answer, as a value

  bool has_answer() const { return shape == Shape::Answer; }
  bool is_http_error() const { return has_answer() && http_status >= kFirstErrorStatus; }
  // "HTTP status <code> <reason>", as --fail reports an error status.
  std::string http_status_text() const {
    std::string text = "HTTP status " + std::to_string(http_status);
    if (!reason.empty()) text += " " + reason;
    return text;
  }
  // The connection was refused: nothing was sent.
  bool refused() const { return failure && failure->refused(); }
};

// A request outcome as the reporter shows it: the answer, or the failure object's message.
Outcome from_request(RequestOutcome request);

// {"error":true,"message":"..."} as one compact line, without the line feed.
std::string failure_object(std::string_view message);

}  // namespace qv
