#include "qv_cli/report.hpp"

#include <variant>

#include "qv_cli/failure_words.hpp"

namespace qv {

namespace {

struct Reporter {
  ExitStatus exit_status;
  const OutputSink& sink;

  ExitStatus operator()(const Outcome::Answer& answer) const {
    (void)widen_output_pipe(sink, answer.body.size());
    if (!write_all(sink.out, {answer.body.view(), "\n"}, sink.stall_limit)) return output_lost(sink);
    // --fail made the error status the end of the run: the status line says why.
    if (exit_status == Exit::http_error) {
      (void)write_all(sink.err, "Error: " + answer.status_text() + "\n", sink.stall_limit);
    }
    return exit_status;
  }
  ExitStatus operator()(const Outcome::Text& text) const { return write_output(text.bytes.view(), exit_status, sink); }
  ExitStatus operator()(const Outcome::Usage& usage) const {
    (void)write_all(sink.err, usage.display.text, sink.stall_limit);
    return exit_status;
  }
  ExitStatus operator()(const Outcome::Failed& failed) const {
    const std::string words = command_line_words(failed.failure);
    // A request that got no answer is shown where an answer would be, so a script reading stdout
    // sees it; every other failure is a line on the error stream.
    if (failed.failure.as<RequestFailure>() != nullptr) {
      if (write_all(sink.out, {failure_object(words), "\n"}, sink.stall_limit)) return exit_status;
      return output_lost(sink);
    }
    (void)write_all(sink.err, "Error: " + words + "\n", sink.stall_limit);
    return exit_status;
  }
};

}  // namespace

ExitStatus report(const Outcome& outcome, const OutputSink& sink) {
  return std::visit(Reporter{outcome.exit_status, sink}, outcome.shape);
}

}  // namespace qv
