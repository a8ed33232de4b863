#include "net/stop_signal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace qv {

namespace {

std::array<int, 2> open_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category());
  return ends;
}

}  // namespace

StopSignal::StopSignal() : StopSignal(open_pipe()) {}

void StopSignal::fire() {
  const char byte = 1;
  // The pipe is never read, so one byte keeps it readable; a full pipe (EAGAIN) is fired already.
  if (write_end_.get() >= 0) (void)!::write(write_end_.get(), &byte, 1);
}

}  // namespace qv
