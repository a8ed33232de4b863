#include "net/descriptor_write.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "net/stream.hpp"

namespace qv {
namespace {

// Waits until `fd` takes bytes again; false (errno set) when it stays full past the limit.
bool wait_writable(int fd, std::chrono::milliseconds limit) {
  const StreamStatus ready = wait_for(fd, POLLOUT, Deadline::after(limit));
  if (ready.ok()) return true;
  errno = ready.kind == StreamStatus::Kind::timed_out ? EAGAIN : ready.error;
  return false;
}

#if defined(IOV_MAX)
constexpr std::size_t kMaxPieces = IOV_MAX;
#else
constexpr std::size_t kMaxPieces = 16;
#endif

// One writev per round over whatever is left, so a body and its line feed go out together.
bool write_pieces(int fd, std::vector<iovec> left, std::chrono::milliseconds stall_limit) {
  std::size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min(left.size() - first, kMaxPieces));
    const ssize_t n = ::writev(fd, left.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable(fd, stall_limit)) return false;
      continue;
    }
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // no progress: give up rather than spin
      return false;
    }
    auto written = static_cast<std::size_t>(n);
    while (first < left.size() && written >= left[first].iov_len) {
      written -= left[first].iov_len;
      ++first;
    }
    if (written > 0) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + written;
      left[first].iov_len -= written;
    }
  }
  return true;
}

}  // namespace

bool write_all(int fd, std::initializer_list<std::string_view> pieces, std::chrono::milliseconds stall_limit) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    // Empty pieces would make a writev of nothing look like a stalled descriptor.
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  return write_pieces(fd, std::move(left), stall_limit);
}

bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit) {
  return write_all(fd, {bytes}, stall_limit);
}

}  // namespace qv
