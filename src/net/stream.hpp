#pragma once
// Blocking-style socket steps with one deadline each, on plain descriptors: the HTTP exchange
// runs on these, whether the stream is a loopback TCP connection or a socketpair end.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// One point in time that a whole phase must end by; empty means no limit. Armed once per phase,
// every wait in the phase polls for the time that is left.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  static Deadline after(std::optional<std::chrono::milliseconds> limit) {
    return Deadline(limit ? std::optional<Clock::time_point>(Clock::now() + *limit) : std::nullopt);
  }
  // Milliseconds for poll(): -1 for no limit, 0 once passed.
  int poll_timeout() const;
  // Checked before every step too, so a peer that keeps trickling bytes cannot outlast it.
  bool passed() const { return at_ && Clock::now() >= *at_; }

 private:
  explicit Deadline(std::optional<Clock::time_point> at) : at_(at) {}
  std::optional<Clock::time_point> at_;
};

// How a step ended: done, an operating-system error (errno value), the deadline, or end of input.
struct StreamStatus {
  enum class Kind { done, os_error, timed_out, end_of_input };
  Kind kind = Kind::done;
  int error = 0;
  std::size_t bytes = 0;  // what a read delivered

  bool ok() const { return kind == Kind::done; }
};

// Makes `fd` non-blocking, close-on-exec and (where the system has it) silent on a closed peer.
void prepare_stream(int fd);

// Connects a fresh socket to 127.0.0.1:port; `*fd` is set (and must be closed) even on failure.
StreamStatus connect_loopback(std::uint16_t port, const Deadline& deadline, int* fd);

// Sends every byte.
StreamStatus send_all(int fd, std::string_view bytes, const Deadline& deadline);

// One read of at most `size` bytes, after waiting for input.
StreamStatus receive_some(int fd, char* into, std::size_t size, const Deadline& deadline);

}  // namespace qv
