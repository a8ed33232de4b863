#pragma once
// Waiting for a child process to end on the event itself: on Linux a process descriptor that
// turns readable when the child ends, polled beside the child's pipes; elsewhere, where the
// system offers no such descriptor, the child is looked at again every few milliseconds.
#include <sys/types.h>

#include <chrono>

namespace qvtest {

class ChildExit {
 public:
  explicit ChildExit(pid_t pid);
  ~ChildExit();
  ChildExit(const ChildExit&) = delete;
  ChildExit& operator=(const ChildExit&) = delete;

  // The descriptor to poll for POLLIN, or -1 where there is none.
  int fd() const { return fd_; }
  // How long one poll may wait when `left` remains: all of it with a descriptor, else a few
  // milliseconds, so the end is seen soon after it happens.
  std::chrono::milliseconds slice(std::chrono::milliseconds left) const;

 private:
  int fd_ = -1;
};

}  // namespace qvtest
