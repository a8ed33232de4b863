#pragma once
// The outcome of one operation as a value: an answer, a text to show, a usage display, or a
// failure as facts. Nothing is worded or printed until a front end's reporter is handed it.
#include <string>
#include <variant>

#include "cli/parser.hpp"
#include "common/byte_buffer.hpp"
#include "common/exit_status.hpp"
#include "engine/failure.hpp"
#include "http/request_failure.hpp"
#include "http/request_sender.hpp"

namespace qv {

// An answer with an HTTP status of this or more is an error to --fail and to tool calls.
inline constexpr unsigned kFirstErrorStatus = 400;

// The shapes an outcome takes (as Outcome::Answer and so on). Declared outside it so that each
// is whole, default members included, where the variant of them is declared.
namespace outcome_shape {
// The API answered.
struct Answer {
  ByteBuffer body;
  unsigned status = 0;
  std::string reason;  // the answer's reason phrase, decoded, control characters escaped

  bool is_http_error() const { return status >= kFirstErrorStatus; }
  // "HTTP status <code> <reason>", as --fail reports an error status.
  std::string status_text() const;
};
// Help, version or a shown request: the bytes for standard output.
struct Text {
  ByteBuffer bytes;
};
// The parser's help or usage error for the error stream.
struct Usage {
  Display display;
};
// No answer.
struct Failed {
  Failure failure;
};
}  // namespace outcome_shape

struct [[nodiscard]] Outcome {
  using Answer = outcome_shape::Answer;
  using Text = outcome_shape::Text;
  using Usage = outcome_shape::Usage;
  using Failed = outcome_shape::Failed;

  std::variant<Answer, Text, Usage, Failed> shape;  // default: an empty answer, until one is assigned
  // How a run ending with it exits, set with the shape; for an answer 0, or Exit::http_error
  // once --fail has made its error status the end of the run.
  ExitStatus exit_status = Exit::ok;

  static Outcome answered(ByteBuffer body, unsigned status, std::string reason);
  static Outcome text(ByteBuffer bytes);
  static Outcome shown(Display display);  // help and version on stdout, usage on stderr
  static Outcome failed(Failure failure);

  template <class Shape>
  const Shape* as() const {
    return std::get_if<Shape>(&shape);
  }
  template <class Shape>
  Shape* as() {
    return std::get_if<Shape>(&shape);
  }
  const Answer* answer() const { return as<Answer>(); }
  const Failure* failure() const {
    const Failed* failed = as<Failed>();
    return failed != nullptr ? &failed->failure : nullptr;
  }
  bool is_http_error() const { return answer() != nullptr && answer()->is_http_error(); }
  // The request's own failure (connect, time limit, protocol...), when that is why there is no answer.
  const RequestFailure* request_failure() const {
    return failure() != nullptr ? failure()->as<RequestFailure>() : nullptr;
  }
};

// The request's outcome as the operation's: the answer, or the request's failure.
Outcome from_request(RequestOutcome request);

}  // namespace qv
