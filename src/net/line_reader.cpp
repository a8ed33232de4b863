#include "net/line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

LineReader::LineReader(int fd, std::size_t limit, int wake_fd)
    : fd_(fd), limit_(limit), wake_fd_(wake_fd), buffer_(kReadSize) {}

// One read's worth more; false at the end of the input or on an error. A non-blocking input
// (left so by the parent) is waited on: a producer may take as long as it likes between lines.
bool LineReader::fill() {
  if (ended_) return false;
  for (;;) {
    if (wake_fd_ >= 0) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno == EINTR) continue;
      if ((p[1].revents & POLLIN) != 0) {
        ended_ = true;
        return false;
      }
    }
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLIN, 0};
      if (wake_fd_ >= 0 || ::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

std::optional<InputLine> LineReader::next() {
  InputLine line;
  bool any = false;  // a byte of this line has been seen
  for (;;) {
    if (begin_ == end_ && !fill()) {
      if (!any) return std::nullopt;
      line.number = ++number_;
      return line;
    }
    any = true;
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t piece = feed != nullptr ? static_cast<std::size_t>(feed - start) : available;
    if (!line.too_long) {
      if (line.text.size() + piece > limit_) {
        line.too_long = true;
        std::string().swap(line.text);  // give the room back now, not at the end of the line
      } else {
        line.text.append(start, piece);
      }
    }
    begin_ += feed != nullptr ? piece + 1 : piece;
    if (feed != nullptr) {
      line.number = ++number_;
      return line;
    }
  }
}

bool is_blank_line(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

}  // namespace qv
