#pragma once
// --wait: trying again while the desktop application is not up yet, with a growing pause.
#include <chrono>
#include <cstdint>

namespace qv {

class RetryBackoff {
 public:
  // 0 seconds: never try again (the behaviour without --wait).
  explicit RetryBackoff(std::uint64_t seconds);

  // Sleeps before the next try: 50 ms, doubling up to 1 s, never past the end of the wait.
  // False, without sleeping, once the time is spent.
  bool pause();

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds next_{50};
};

}  // namespace qv
