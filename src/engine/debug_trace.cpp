#include "engine/debug_trace.hpp"

#include <string>

#include "common/ascii.hpp"
#include "net/descriptor_write.hpp"

namespace qv {

namespace {

// The words that turn a switch off in shells and configuration files, in any case.
bool means_off(std::string_view value) {
  for (const std::string_view word : {"", "0", "false", "no", "off"}) {
    if (equals_ignoring_case(value, word)) return true;
  }
  return false;
}

}  // namespace

DebugTrace DebugTrace::from_setting(std::optional<std::string_view> value, int fd) {
  if (!value || means_off(*value)) return DebugTrace{};
  return DebugTrace{fd};
}

void DebugTrace::line(std::string_view text) const {
  if (!on()) return;
  std::string out(kDebugPrefix);
  out += label_;
  out += text;
  out += '\n';
  (void)write_all(fd_, out);  // a trace that cannot be written must not change the run
}

DebugTrace DebugTrace::labelled(std::string label) const {
  DebugTrace out = *this;
  if (on()) out.label_ += label;
  return out;
}

long long elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qv
