#include "app/retry_backoff.hpp"

#include <algorithm>
#include <thread>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLongestPause{1000};
// Longer waits are as good as endless, and keep the deadline clear of the clock's overflow.
constexpr std::uint64_t kLongestWaitSeconds = 10ULL * 366 * 24 * 60 * 60;

}  // namespace

RetryBackoff::RetryBackoff(std::uint64_t seconds)
    : deadline_(Clock::now() + std::chrono::seconds(std::min(seconds, kLongestWaitSeconds))) {}

bool RetryBackoff::pause() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) return false;
  std::this_thread::sleep_for(std::min(next_, left));
  next_ = std::min(next_ * 2, kLongestPause);
  return true;
}

}  // namespace qv
