#include "http/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bounds of the first continuation byte after a lead byte; 0 needed bytes marks an invalid lead.
// The narrowed ranges after E0, ED, F0 and F4 exclude overlongs, surrogates and values past U+10FFFF.
struct LeadInfo {
  int needed;
  unsigned char low;
  unsigned char high;
};

LeadInfo lead_info(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const LeadInfo info = lead_info(lead);
    // Walk the continuation bytes; the first one out of range ends the maximal subpart
    // and is looked at again as a possible lead byte.
    std::size_t j = i + 1;
    bool complete = info.needed > 0;
    for (int k = 0; k < info.needed; ++k, ++j) {
      const unsigned char low = k == 0 ? info.low : 0x80;
      const unsigned char high = k == 0 ? info.high : 0xBF;
      if (j >= n || static_cast<unsigned char>(bytes[j]) < low ||
          static_cast<unsigned char>(bytes[j]) > high) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

std::string failure_object(std::string_view message) {
  std::string out = R"({"error":true,"message":)";
  append_json_string(out, decode_utf8_lossy(message));
  out += '}';
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // no progress: give up rather than spin
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int report_outcome(const RequestOutcome& outcome) {
  const std::string line = (outcome.failed ? failure_object(outcome.text) : outcome.text) + "\n";
  const int status = outcome.failed ? 2 : 0;
  if (write_all(STDOUT_FILENO, line)) return status;
  // Lost output must not look like success. A closed pipe is the reader's choice: stay quiet.
  const int error = errno;
  if (error != EPIPE) {
    const std::string note =
        std::string("Error: failed to write to standard output: ") + std::strerror(error) + "\n";
    (void)write_all(STDERR_FILENO, note);
  }
  return 2;
}

}  // namespace qv
