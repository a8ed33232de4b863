#include "barrier.hpp"

#include "log.hpp"

namespace standin {

std::uint64_t ConnectionLedger::opened() {
  const std::lock_guard<std::mutex> lock(mutex_);
  open_.insert(next_);
  return next_++;
}

void ConnectionLedger::closed(std::uint64_t number) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(number);
  }
  changed_.notify_all();
}

bool ConnectionLedger::wait_for_earlier(std::uint64_t number) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kBarrierLimit, [&] { return open_.empty() || *open_.begin() >= number; });
}

bool OpenConnection::pass_barrier(std::string_view what) const {
  const bool passed = ledger_->wait_for_earlier(number_);
  // Logged before the answer is sent: a client holding the answer finds this line, and every
  // line of the connections before it, in the log.
  log_line(std::string(what) + " " + std::to_string(number_) +
           (passed ? " passed: every connection accepted before it has closed"
                   : " timed out: a connection accepted before it is still open"));
  return passed;
}

std::string barrier_answer(std::uint64_t number, bool passed) {
  return "{\"barrier\":" + std::to_string(number) + (passed ? "}" : ",\"timed_out\":true}");
}

}  // namespace standin
