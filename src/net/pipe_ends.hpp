#pragma once
// A pipe between the threads of this process, used to wake or stop one that waits on a
// descriptor: both ends closed on exec, the write end never blocking (a signal handler or a
// thread giving up must not wait on it; a full pipe is readable already).
#include <optional>

#include "common/unique_fd.hpp"

namespace qv {

struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

// Nothing, errno set, when the system has no descriptor left.
std::optional<PipeEnds> open_pipe_ends();

}  // namespace qv
