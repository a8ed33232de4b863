/*
 * Cuts a file descriptor's bytes into lines while holding a bounded amount of them. next() looks
 * for a line feed in the buffer and calls fill() for another chunk only when there is none.
 */
#include "mcp/line_reader.hpp"

#include <unistd.h>

#include <cerrno>

namespace qv::mcp {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

bool LineReader::fill() {
  if (ended_) return false;
  char chunk[kChunk];
  for (;;) {
    // A signal that interrupts the read is no end of input, so the read is repeated. Other errors
    // and a count of 0 set `ended_` for good.
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

LineReader::Item LineReader::next() {
  for (;;) {
    const std::size_t feed = buffer_.find('\n', scanned_);
    if (feed != std::string::npos) {
      std::string line = buffer_.substr(0, feed);
      buffer_.erase(0, feed + 1);
      scanned_ = 0;
      if (skipping_) {
        skipping_ = false;
        return {Kind::TooLong, {}};
      }
      // Still needed beside the check below: a buffer of exactly `limit_` bytes is kept, and the
      // next chunk may bring more bytes before the line feed.
      if (line.size() > limit_) return {Kind::TooLong, {}};
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      return {Kind::Line, std::move(line)};
    }
    scanned_ = buffer_.size();
    if (buffer_.size() > limit_) {
      // Keep nothing of an oversized line: only its end is looked for from here on.
      skipping_ = true;
      buffer_.clear();
      scanned_ = 0;
    }
    if (!fill()) {
      // Text left without a final line feed still counts as a line. The state is reset, so the
      // call after it returns End.
      const bool was_skipping = skipping_;
      skipping_ = false;
      std::string rest = std::move(buffer_);
      buffer_.clear();
      scanned_ = 0;
      if (was_skipping) return {Kind::TooLong, {}};
      if (rest.find_first_not_of(" \t\r") != std::string::npos) return {Kind::Line, std::move(rest)};
      return {Kind::End, {}};
    }
  }
}

}  // namespace qv::mcp
