#include "net/stop_signal.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qv {

namespace {

PipeEnds opened_pipe() {
  std::optional<PipeEnds> ends = open_pipe_ends();
  if (!ends) throw std::system_error(errno, std::generic_category());
  return std::move(*ends);
}

}  // namespace

StopSignal::StopSignal() : ends_(opened_pipe()) {}

void StopSignal::fire() {
  const char byte = 1;
  // The pipe is never read, so one byte keeps it readable; a full pipe (EAGAIN) is fired already.
  (void)!::write(ends_.write.get(), &byte, 1);
}

}  // namespace qv
