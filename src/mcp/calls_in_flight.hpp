#pragma once
// One client's tool calls from the moment they are handed to the workers until their reply:
// whether each was cancelled, and while it runs, the signal that stops its request. A call is
// known by its id's text.
#include <map>
#include <mutex>
#include <string>

#include "net/stop_signal.hpp"

namespace qv::mcp {

class CallsInFlight {
 public:
  // The call is queued for the workers.
  void add(const std::string& key);
  // Marks the call as running with its stop signal (owned by the running job, which finishes
  // before the signal ends); false when it was cancelled before it started, and is not to run.
  bool start_running(const std::string& key, StopSignal* stop);
  // The call ended; true when it was cancelled, and its result is not to be sent.
  bool finish(const std::string& key);
  // A running call's request is stopped at once; a queued one will not start.
  void cancel(const std::string& key);
  void cancel_all();

 private:
  struct CallState {
    bool cancelled = false;
    StopSignal* stop = nullptr;
  };
  static void mark_cancelled(CallState& call);

  std::mutex mutex_;
  std::map<std::string, CallState> calls_;
};

}  // namespace qv::mcp
