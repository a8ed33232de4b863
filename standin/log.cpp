#include "log.hpp"

#include <unistd.h>

namespace standin {

void log_line(std::string_view text) {
  std::string line = "qv-standin: ";
  line.append(text);
  line.push_back('\n');
  // stderr may be closed or a full pipe; the server carries on either way.
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace standin
