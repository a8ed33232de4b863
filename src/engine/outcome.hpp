#pragma once
// The outcome of one operation as a value: an answer, a text to show, a usage display, or a
// failure as facts. Nothing is worded or printed until a front end's reporter is handed it.
#include <optional>
#include <string>

#include "cli/failure.hpp"
#include "cli/parser.hpp"
#include "common/byte_buffer.hpp"
#include "common/exit_status.hpp"
#include "http/request_failure.hpp"
#include "http/request_sender.hpp"

namespace qv {

// An answer with an HTTP status of this or more is an error to --fail and to tool calls.
inline constexpr unsigned kFirstErrorStatus = 400;

struct Outcome {
  enum class Shape {
    Answer,  // the API answered: `answer`, `http_status`, `reason`
    Text,    // help, version or a shown request: `answer` holds the bytes
    Usage,   // the parser's help or usage error for the error stream: `display`
    Failed,  // no answer: `failure`
  };

  Shape shape = Shape::Failed;
  ExitStatus exit_status = Exit::ok;
  ByteBuffer answer;
  unsigned http_status = 0;
  std::string reason;  // the answer's reason phrase, decoded, control characters escaped
  // --fail: an answer whose status is kFirstErrorStatus or more ends the run with Exit::http_error.
  bool failed_status = false;
  Display display;
  std::optional<Failure> failure;

  static Outcome answered(ByteBuffer body, unsigned status, std::string reason);
  static Outcome text(ByteBuffer bytes);
  static Outcome shown(Display display);  // help and version on stdout, usage on stderr
  static Outcome failed(Failure failure);

  bool has_answer() const { return shape == Shape::Answer; }
  bool is_http_error() const { return has_answer() && http_status >= kFirstErrorStatus; }
  // "HTTP status <code> <reason>", as --fail reports an error status.
  std::string http_status_text() const;
  // The request's own failure (connect, time limit, protocol...), when that is why there is no answer.
  const RequestFailure* request_failure() const { return failure ? failure->as<RequestFailure>() : nullptr; }
};

// The request's outcome as the operation's: the answer, or the request's failure.
Outcome from_request(RequestOutcome request);

}  // namespace qv
