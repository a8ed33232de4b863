#include "qv_cli/report.hpp"

#include "engine/failure_words.hpp"

namespace qv {

ExitStatus report(const Outcome& outcome, const OutputSink& sink) {
  switch (outcome.shape) {
    case Outcome::Shape::Answer:
      if (!write_all(sink.out, {outcome.answer.view(), "\n"}, sink.stall_limit)) return output_lost(sink);
      if (outcome.failed_status) {
        (void)write_all(sink.err, "Error: " + outcome.http_status_text() + "\n", sink.stall_limit);
      }
      return outcome.exit_status;
    case Outcome::Shape::Text:
      return write_output(outcome.answer.view(), outcome.exit_status, sink);
    case Outcome::Shape::Usage:
      (void)write_all(sink.err, outcome.display.text, sink.stall_limit);
      return outcome.exit_status;
    case Outcome::Shape::Failed:
      break;
  }
  const std::string words = command_line_words(*outcome.failure);
  // A request that got no answer is shown where an answer would be, so a script reading stdout
  // sees it; every other failure is a line on the error stream.
  if (outcome.request_failure() != nullptr) {
    if (write_all(sink.out, {failure_object(words), "\n"}, sink.stall_limit)) return outcome.exit_status;
    return output_lost(sink);
  }
  (void)write_all(sink.err, "Error: " + words + "\n", sink.stall_limit);
  return outcome.exit_status;
}

}  // namespace qv
