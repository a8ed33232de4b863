#include "engine/outcome.hpp"

#include <utility>

#include "common/json_text.hpp"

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
  out.shape = Outcome::Shape::Answer;
  out.answer = std::move(request.text);
  out.http_status = request.status;
  out.reason = std::move(request.reason);
  return out;
}

std::string failure_object(std::string_view message) {
  return R"({"error":true,"message":)" + json_string(message) + "}";
}

}  // namespace qv
