#include "net/pipe_ends.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace qv {

std::optional<PipeEnds> open_pipe_ends() {
  int fds[2];
#if defined(__linux__)
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
#else
  if (::pipe(fds) != 0) return std::nullopt;
  for (const int fd : fds) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
  PipeEnds ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
  (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  return std::optional<PipeEnds>(std::move(ends));
}

}  // namespace qv
