#include "engine/outcome.hpp"

#include <utility>

namespace qv {

Outcome Outcome::answered(ByteBuffer body, unsigned status, std::string reason) {
  return Outcome{Answer{std::move(body), status, std::move(reason)}};
}

Outcome Outcome::text(ByteBuffer bytes) { return Outcome{Text{std::move(bytes)}}; }

Outcome Outcome::shown(Display display) {
  const ExitStatus status = display.exit_status;
  if (!display.to_stderr) return Outcome{Text{ByteBuffer(display.text)}, status};
  return Outcome{Usage{std::move(display)}, status};
}

Outcome Outcome::failed(Failure failure) {
  const ExitStatus status = exit_status_of(failure);
  return Outcome{Failed{std::move(failure)}, status};
}

Outcome from_request(RequestOutcome request) {
  if (request.error) return Outcome::failed(Failure{std::move(*request.error)});
  return Outcome::answered(std::move(request.text), request.status, std::move(request.reason));
}

std::string outcome_shape::Answer::status_text() const {
  std::string text = "HTTP status " + std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

}  // namespace qv
