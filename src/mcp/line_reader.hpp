#pragma once
// Messages arrive one per line. A line longer than the limit is skipped to its end and reported
// once, so one oversized message cannot exhaust memory or end the server.
#include <cstddef>
#include <string>

namespace qv::mcp {

inline constexpr std::size_t kMaxLineBytes = 16u * 1024 * 1024;

class LineReader {
 public:
  enum class Kind { Line, TooLong, End };
  struct Item {
    Kind kind = Kind::End;
    std::string text;  // Line: without the line feed (and a carriage return before it)
  };

  explicit LineReader(int fd, std::size_t limit = kMaxLineBytes) : fd_(fd), limit_(limit) {}

  // The next line, blank lines skipped. End once the input is closed or fails to read.
  Item next();

 private:
  bool fill();  // false at the end of the input

  int fd_;
  std::size_t limit_;
  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no line feed
  bool skipping_ = false;    // inside a line over the limit
  bool ended_ = false;
};

}  // namespace qv::mcp
