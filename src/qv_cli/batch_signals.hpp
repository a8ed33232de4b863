#pragma once
// SIGINT and SIGTERM during a batch: the record being written is finished, no other is begun, and
// the process then ends by that same signal, as a shell and its script expect. Without this, a
// signal that lands in the middle of a long record leaves half of it for the reader.
#include <functional>
#include <optional>
#include <thread>

#include "net/pipe_ends.hpp"

namespace qv {

class BatchSignals {
 public:
  // `hold_records` is called on a thread of its own once a signal has come; when it returns, no
  // record is being written and none will be. The process then ends by the signal. A signal
  // that was ignored when the program started stays ignored.
  explicit BatchSignals(std::function<void()> hold_records);
  // The dispositions as they were; the watching thread gone.
  ~BatchSignals();
  BatchSignals(const BatchSignals&) = delete;
  BatchSignals& operator=(const BatchSignals&) = delete;

 private:
  void watch();

  std::function<void()> hold_records_;
  std::optional<PipeEnds> pipe_;  // none: no watcher, the signals keep their usual effect
  bool installed_[2] = {false, false};
  std::thread watcher_;
};

}  // namespace qv
