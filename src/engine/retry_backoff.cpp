#include "engine/retry_backoff.hpp"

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
    : waiting_(seconds > 0), deadline_(Clock::now() + std::chrono::seconds(std::min(seconds, kLongestWaitSeconds))) {}

bool RetryBackoff::pause() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left <= kShortestTry) return false;
  std::this_thread::sleep_for(std::min(next_, left - kShortestTry));
  next_ = std::min(next_ * 2, kLongestPause);
  return true;
}

std::chrono::milliseconds RetryBackoff::try_limit(std::chrono::milliseconds usual) const {
  if (!waiting_) return usual;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return std::min(usual, std::max(left, kShortestTry));
}

}  // namespace qv
