#include "engine/outcome.hpp"

#include <utility>

namespace qv {

Outcome Outcome::answered(ByteBuffer body, unsigned status, std::string reason) {
  Outcome out;
  out.shape = Shape::Answer;
  out.answer = std::move(body);
  out.http_status = status;
  out.reason = std::move(reason);
  return out;
}

Outcome Outcome::text(ByteBuffer bytes) {
  Outcome out;
  out.shape = Shape::Text;
  out.answer = std::move(bytes);
  return out;
}

Outcome Outcome::shown(Display display) {
  if (!display.to_stderr) {
    Outcome out = text(ByteBuffer(display.text));
    out.exit_status = display.exit_status;
    return out;
  }
  Outcome out;
  out.shape = Shape::Usage;
  out.exit_status = display.exit_status;
  out.display = std::move(display);
  return out;
}

Outcome Outcome::failed(Failure failure) {
  Outcome out;
  out.shape = Shape::Failed;
  out.exit_status = exit_status_of(failure);
  out.failure = std::move(failure);
  return out;
}

Outcome from_request(RequestOutcome request) {
  if (request.error) return Outcome::failed(Failure{std::move(*request.error)});
  return Outcome::answered(std::move(request.text), request.status, std::move(request.reason));
}

std::string Outcome::http_status_text() const {
  std::string text = "HTTP status " + std::to_string(http_status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

}  // namespace qv
