/*
 * Turns a finished request into either a failure object or an answer to report.
 */
#include "app/outcome.hpp"

#include <utility>

namespace qv {

Outcome from_request(RequestOutcome request) {
  Outcome out;
  if (request.failed) {
    out.shape = Outcome::Shape::FailureObject;
    out.exit_status = Exit::failure;
    out.message = std::string(request.text.view());
    out.failure = std::move(request.error);
    return out;
  }
  // The exit status keeps its default here, whatever the HTTP status is.
  out.shape = Outcome::Shape::Answer;
  out.answer = std::move(request.text);
  out.http_status = request.status;
  out.reason = std::move(request.reason);
  return out;
}

}  // namespace qv
