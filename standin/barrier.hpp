#pragma once
// Barriers: a request a test makes once its client is done, answered only when every connection
// accepted before it has closed. What those connections carried has then been handled and
// logged, so a test can count what arrived, or check that nothing did, without guessing a time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace standin {

// The HTTP path and the IPC request of a barrier. Neither is logged as a request.
inline constexpr std::string_view kBarrierPath = "/_standin/barrier";
inline constexpr std::string_view kIpcBarrierAction = "barrier";
// How long a barrier waits for the connections before it; a client of its own that stays
// connected would otherwise hold it for ever.
inline constexpr std::chrono::seconds kBarrierLimit{10};

// The connections of one listener that are open, numbered in the order they were accepted
// (one accepting thread: the order in which they arrived).
class ConnectionLedger {
 public:
  // Called by the accepting thread before the connection's own thread starts.
  std::uint64_t opened();
  void closed(std::uint64_t number);
  // True once no connection numbered below `number` is open; false when kBarrierLimit passed first.
  bool wait_for_earlier(std::uint64_t number);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ = 0;
  std::set<std::uint64_t> open_;
};

// One open connection, closed in the ledger when this is destroyed (however its thread ends).
class OpenConnection {
 public:
  explicit OpenConnection(ConnectionLedger& ledger) : ledger_(&ledger), number_(ledger.opened()) {}
  OpenConnection(OpenConnection&& other) noexcept : ledger_(other.ledger_), number_(other.number_) {
    other.ledger_ = nullptr;
  }
  OpenConnection(const OpenConnection&) = delete;
  OpenConnection& operator=(const OpenConnection&) = delete;
  OpenConnection& operator=(OpenConnection&&) = delete;
  ~OpenConnection() {
    if (ledger_ != nullptr) ledger_->closed(number_);
  }

  std::uint64_t number() const { return number_; }
  // This connection is a barrier: waits for the connections before it and logs the outcome.
  // `what` names the listener in the log line ("barrier" or "ipc barrier").
  bool pass_barrier(std::string_view what) const;

 private:
  ConnectionLedger* ledger_;
  std::uint64_t number_;
};

// The answer's body: {"barrier":N} or, when the limit passed, {"barrier":N,"timed_out":true}.
std::string barrier_answer(std::uint64_t number, bool passed);

}  // namespace standin
