#pragma once
// The QV_DEBUG trace: one line per event on standard error, each with a fixed opening.
// Callers never hand it the API key or a password.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kDebugPrefix = "qv-cli: debug: ";

class DebugTrace {
 public:
  DebugTrace() = default;  // off
  explicit DebugTrace(int fd) : fd_(fd) {}

  // On when QV_DEBUG is set to anything but the empty text, "0", "false", "no" or "off" (in any
  // case).
  static DebugTrace from_setting(std::optional<std::string_view> value, int fd);

  bool on() const { return fd_ >= 0; }
  void line(std::string_view text) const;

  // The same trace with `label` opening each line after the prefix ("line 12: "), so the lines
  // of operations run side by side can be told apart.
  DebugTrace labelled(std::string label) const;

 private:
  int fd_ = -1;
  std::string label_;
};

// Whole milliseconds since `start`, for the phase times in the trace.
long long elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace qv
