#include "net/stream.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace qv {
namespace {

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;  // a vanished peer is an error, not a signal
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE, set in make_stream_ready, does the same
#endif

StreamStatus os_error(int error) { return {StreamStatus::Kind::os_error, error, 0}; }
StreamStatus timed_out() { return {StreamStatus::Kind::timed_out, 0, 0}; }

// Non-blocking (every wait goes through poll and its deadline), close-on-exec and, where the
// system has it, silent on a closed peer. Only the first is essential; its failure is reported.
StreamStatus make_stream_ready(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return os_error(errno);
  (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
#if defined(SO_NOSIGPIPE)
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  return {};
}

}  // namespace

int Deadline::poll_timeout() const {
  if (!at_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
}

StreamStatus wait_for(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {deadline.stop_fd(), POLLIN, 0}};
    const int n = ::poll(p, deadline.stop_fd() >= 0 ? 2 : 1, deadline.poll_timeout());
    if (n > 0 && p[1].revents != 0) return os_error(ECANCELED);
    if (n > 0) return {};
    if (n == 0) return timed_out();
    if (errno != EINTR) return os_error(errno);
  }
}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Stream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

StreamStatus Stream::open(int family) {
  close();
  fd_ = ::socket(family, SOCK_STREAM, 0);
  if (fd_ < 0) return os_error(errno);
  return make_stream_ready(fd_);
}

StreamStatus Stream::connect(const sockaddr* address, socklen_t length, const Deadline& deadline) {
  if (::connect(fd_, address, length) == 0) return {};
  if (errno != EINPROGRESS && errno != EINTR) return os_error(errno);
  if (const StreamStatus ready = wait(POLLOUT, deadline); !ready.ok()) return ready;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return os_error(errno);
  return error == 0 ? StreamStatus{} : os_error(error);
}

StreamStatus Stream::connect_loopback(std::uint16_t port, const Deadline& deadline) {
  if (const StreamStatus opened = open(AF_INET); !opened.ok()) return opened;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
}

StreamStatus Stream::send_all(std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    if (deadline.passed()) return timed_out();
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), kSendFlags);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return os_error(errno);
    if (const StreamStatus ready = wait(POLLOUT, deadline); !ready.ok()) return ready;
  }
  return {};
}

StreamStatus Stream::receive_some(char* into, std::size_t size, const Deadline& deadline) {
  for (;;) {
    if (deadline.passed()) return timed_out();
    const ssize_t n = ::recv(fd_, into, size, 0);
    if (n > 0) return {StreamStatus::Kind::done, 0, static_cast<std::size_t>(n)};
    if (n == 0) return {StreamStatus::Kind::end_of_input, 0, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return os_error(errno);
    if (const StreamStatus ready = wait(POLLIN, deadline); !ready.ok()) return ready;
  }
}

}  // namespace qv
