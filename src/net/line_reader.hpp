#pragma once
// Input read one line at a time as it arrives (a batch's items, a protocol's messages). A line is
// held whole only up to a limit; the bytes of a longer one are skipped up to its line feed, never
// kept, so one oversized line cannot exhaust memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The longest line held; a longer one is skipped.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;

struct InputLine {
  std::uint64_t number = 0;  // from 1, blank lines counted
  std::string text;          // without its line feed; empty when too long
  bool too_long = false;     // over the limit: skipped, not held
};

class LineReader {
 public:
  // Reads `fd` (left open), which may be a pipe that delivers lines slowly. Once `wake_fd` is
  // readable, the input counts as ended: a run that stops waits for no more lines.
  explicit LineReader(int fd, std::size_t limit = kMaxLineBytes, int wake_fd = -1);

  // The next line (the last one may lack its line feed); nothing at the end of the input or
  // after a read error.
  std::optional<InputLine> next();

  // errno of the read that failed; 0 while none has.
  int error() const { return error_; }

 private:
  bool fill();

  int fd_;
  std::size_t limit_;
  int wake_fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t number_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// Only blanks (space, tab, carriage return): a line that holds nothing.
bool is_blank_line(std::string_view text);

}  // namespace qv
