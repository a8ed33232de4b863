#include "net/stream.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace qv {
namespace {

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE, set in prepare_stream, does the same
#endif

StreamStatus os_error(int error) { return {StreamStatus::Kind::os_error, error, 0}; }
StreamStatus timed_out() { return {StreamStatus::Kind::timed_out, 0, 0}; }

// Waits for `events` on `fd` until the deadline. Errors and hang-ups count as ready: the next
// call on the descriptor reports them with their own errno.
StreamStatus wait_for(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, deadline.poll_timeout());
    if (n > 0) return {};
    if (n == 0) return timed_out();
    if (errno != EINTR) return os_error(errno);
  }
}

}  // namespace

int Deadline::poll_timeout() const {
  if (!at_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
}

void prepare_stream(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
#if defined(SO_NOSIGPIPE)
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

StreamStatus connect_loopback(std::uint16_t port, const Deadline& deadline, int* fd) {
  *fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (*fd < 0) return os_error(errno);
  prepare_stream(*fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
  if (errno != EINPROGRESS && errno != EINTR) return os_error(errno);
  if (const StreamStatus ready = wait_for(*fd, POLLOUT, deadline); !ready.ok()) return ready;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(*fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return os_error(errno);
  return error == 0 ? StreamStatus{} : os_error(error);
}

StreamStatus send_all(int fd, std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    if (deadline.passed()) return timed_out();
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), kSendFlags);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return os_error(errno);
    if (const StreamStatus ready = wait_for(fd, POLLOUT, deadline); !ready.ok()) return ready;
  }
  return {};
}

StreamStatus receive_some(int fd, char* into, std::size_t size, const Deadline& deadline) {
  for (;;) {
    if (deadline.passed()) return timed_out();
    const ssize_t n = ::recv(fd, into, size, 0);
    if (n > 0) return {StreamStatus::Kind::done, 0, static_cast<std::size_t>(n)};
    if (n == 0) return {StreamStatus::Kind::end_of_input, 0, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return os_error(errno);
    if (const StreamStatus ready = wait_for(fd, POLLIN, deadline); !ready.ok()) return ready;
  }
}

}  // namespace qv
