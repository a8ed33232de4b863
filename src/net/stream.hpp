#pragma once
// A connected stream over a descriptor (loopback TCP or a Unix socket alike): connect, send all,
// receive some and wait, every step under a Deadline. The HTTP exchange, the IPC question and the
// output writer all wait through here.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// One point in time that a whole phase must end by; empty means no limit. Armed once per phase,
// every wait in the phase polls for the time that is left. `stop_fd`, when given, is a descriptor
// that turns readable when whoever asked for the work no longer wants it: every wait then ends at
// once with ECANCELED, so an abandoned exchange frees its connection without waiting out the limit.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  static Deadline after(std::optional<std::chrono::milliseconds> limit, int stop_fd = -1) {
    return Deadline(limit ? std::optional<Clock::time_point>(Clock::now() + *limit) : std::nullopt, stop_fd);
  }
  int stop_fd() const { return stop_fd_; }
  // Milliseconds for poll(): -1 for no limit, 0 once passed.
  int poll_timeout() const;
  // Checked before every step too, so a peer that keeps trickling bytes cannot outlast it.
  bool passed() const { return at_ && Clock::now() >= *at_; }

 private:
  Deadline(std::optional<Clock::time_point> at, int stop_fd) : at_(at), stop_fd_(stop_fd) {}
  std::optional<Clock::time_point> at_;
  int stop_fd_ = -1;
};

// How a step ended: done, an operating-system error (errno value), the deadline, or end of input.
struct StreamStatus {
  enum class Kind { done, os_error, timed_out, end_of_input };
  Kind kind = Kind::done;
  int error = 0;
  std::size_t bytes = 0;  // what a read delivered

  bool ok() const { return kind == Kind::done; }
  bool failed_with(int errno_value) const { return kind == Kind::os_error && error == errno_value; }
};

// Waits until `fd` is ready for `events` (poll flags) or the deadline passes (or its stop
// descriptor turns readable: an os_error of ECANCELED). Errors and hang-ups
// count as ready: the next call on the descriptor reports them with their own errno. Works on any
// descriptor (a pipe or file given as standard output too); it changes none of its flags.
StreamStatus wait_for(int fd, short events, const Deadline& deadline);

class Stream {
 public:
  Stream() = default;
  Stream(Stream&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Stream& operator=(Stream&& other) noexcept;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { close(); }

  // A fresh socket of `family`, then a connect to `address` that waits no longer than the deadline.
  // A failure of the socket itself is reported by open(); connect() reports the connect's own.
  StreamStatus open(int family);
  StreamStatus connect(const sockaddr* address, socklen_t length, const Deadline& deadline);
  // open(AF_INET) and connect() to 127.0.0.1:port.
  StreamStatus connect_loopback(std::uint16_t port, const Deadline& deadline);

  // Sends every byte.
  StreamStatus send_all(std::string_view bytes, const Deadline& deadline);
  // One read of at most `size` bytes, after waiting for input; end_of_input once the peer closed.
  StreamStatus receive_some(char* into, std::size_t size, const Deadline& deadline);
  int fd() const { return fd_; }

 private:
  StreamStatus wait(short events, const Deadline& deadline) const { return wait_for(fd_, events, deadline); }
  void close();

  int fd_ = -1;
};

}  // namespace qv
