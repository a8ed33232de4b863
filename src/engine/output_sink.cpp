#include "engine/output_sink.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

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

std::size_t widen_output_pipe(const OutputSink& sink, std::size_t bytes) {
#if defined(__linux__) && defined(F_SETPIPE_SZ)
  // Up to the limit an unprivileged process may ask for by default; smaller writes gain little.
  constexpr int kWideRoom = 1024 * 1024;
  constexpr std::size_t kWorthFrom = 256 * 1024;
  struct stat info {};
  if (::fstat(sink.out, &info) != 0 || !S_ISFIFO(info.st_mode)) return 0;
  const int room = ::fcntl(sink.out, F_GETPIPE_SZ);
  if (room < 0) return 0;
  if (bytes < kWorthFrom || room >= kWideRoom) return static_cast<std::size_t>(room);
  const int wanted = bytes >= static_cast<std::size_t>(kWideRoom) ? kWideRoom : static_cast<int>(bytes);
  if (wanted <= room) return static_cast<std::size_t>(room);
  const int widened = ::fcntl(sink.out, F_SETPIPE_SZ, wanted);
  return static_cast<std::size_t>(widened > room ? widened : room);
#else
  (void)sink;
  (void)bytes;
  return 0;
#endif
}

ExitStatus write_output(std::string_view text, ExitStatus status, const OutputSink& sink) {
  (void)widen_output_pipe(sink, text.size());
  if (write_all(sink.out, text, sink.stall_limit)) return status;
  return output_lost(sink);
}

ExitStatus print_display(const Display& display, const OutputSink& sink) {
  if (!display.to_stderr) return write_output(display.text, display.exit_status, sink);
  (void)write_all(sink.err, display.text, sink.stall_limit);
  return display.exit_status;
}

}  // namespace qv
