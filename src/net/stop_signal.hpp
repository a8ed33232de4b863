#pragma once
// A one-way signal between threads that a poll() can wait on: the thread that gives up on some
// work fires it, the thread doing the work sees its descriptor turn readable (through a
// Deadline's stop descriptor) and ends its waits at once. Fired once, it stays fired.
#include "net/pipe_ends.hpp"

namespace qv {

class StopSignal {
 public:
  StopSignal();  // throws std::system_error when the system has no descriptor left for it
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void fire();  // any thread, any number of times
  int fd() const { return ends_.read.get(); }

 private:
  PipeEnds ends_;
};

}  // namespace qv
