#include "qv_cli/report.hpp"

namespace qv {

ExitStatus report(const Outcome& outcome, const OutputSink& sink) {
  switch (outcome.shape) {
    case Outcome::Shape::Answer: {
      if (!write_all(sink.out, {outcome.answer.view(), "\n"}, sink.stall_limit)) return output_lost(sink);
      if (outcome.exit_status != Exit::ok) {
        (void)write_all(sink.err, "Error: " + outcome.message + "\n", sink.stall_limit);
      }
      return outcome.exit_status;
    }
    case Outcome::Shape::Text:
      return write_output(outcome.answer.view(), outcome.exit_status, sink);
    case Outcome::Shape::FailureObject:
      if (write_all(sink.out, {failure_object(outcome.message), "\n"}, sink.stall_limit)) return outcome.exit_status;
      return output_lost(sink);
    case Outcome::Shape::ErrorLine:
      (void)write_all(sink.err, "Error: " + outcome.message + "\n", sink.stall_limit);
      return outcome.exit_status;
    case Outcome::Shape::Usage:
      (void)write_all(sink.err, outcome.usage_text, sink.stall_limit);
      return outcome.exit_status;
  }
  return outcome.exit_status;
}

}  // namespace qv
