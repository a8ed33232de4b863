#pragma once
// --wait: trying again while the desktop application is not up yet, with a growing pause.
#include <chrono>
#include <cstdint>

namespace qv {

class RetryBackoff {
 public:
  // 0 seconds: never try again (the behaviour without --wait).
  explicit RetryBackoff(std::uint64_t seconds);

  // Sleeps before the next try: 50 ms, doubling up to 1 s, never into the wait's last
  // kShortestTry, which is left for the try. False, without sleeping, once the time is spent.
  bool pause();

  // The limit a try may have so the wait ends on time: `usual`, cut to the time left (never
  // below kShortestTry, so a try always has a chance to succeed). Without a wait: `usual`.
  std::chrono::milliseconds try_limit(std::chrono::milliseconds usual) const;

  static constexpr std::chrono::milliseconds kShortestTry{50};

 private:
  bool waiting_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds next_{50};
};

}  // namespace qv
