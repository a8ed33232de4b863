#include "engine/output_sink.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace qv {

// Lost output must not look like success. A closed pipe is the reader's choice: stay quiet.
ExitStatus output_lost(const OutputSink& sink) {
  const int error = errno;
  if (error != EPIPE) {
    const std::string note = std::string("Error: failed to write to standard output: ") + std::strerror(error) + "\n";
    (void)write_all(sink.err, note, sink.stall_limit);
  }
  return Exit::failure;
}

ExitStatus write_output(std::string_view text, ExitStatus status, const OutputSink& sink) {
  if (write_all(sink.out, text, sink.stall_limit)) return status;
  return output_lost(sink);
}

ExitStatus print_display(const Display& display, const OutputSink& sink) {
  if (!display.to_stderr) return write_output(display.text, display.exit_status, sink);
  (void)write_all(sink.err, display.text, sink.stall_limit);
  return display.exit_status;
}

}  // namespace qv
