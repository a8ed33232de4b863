#include "support/child_exit.hpp"

#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace qvtest {

ChildExit::ChildExit(pid_t pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
  // Close-on-exec from the start; a kernel without it (before 5.3) leaves -1 and the fallback.
  fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
#endif
}

ChildExit::~ChildExit() {
  if (fd_ >= 0) ::close(fd_);
}

std::chrono::milliseconds ChildExit::slice(std::chrono::milliseconds left) const {
  constexpr std::chrono::milliseconds kLookAgain{5};
  if (left.count() < 0) return std::chrono::milliseconds{0};
  return fd_ >= 0 || left < kLookAgain ? left : kLookAgain;
}

}  // namespace qvtest
