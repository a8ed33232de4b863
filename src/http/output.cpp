/*
 * Turns a request's outcome into one line on the output descriptor and an exit status.
 * report_outcome() picks the plain text or the JSON failure object, write_output() sends it
 * through write_all(), and a failed write replaces the status with 2. errno carries the reason
 * from write_all() to write_output().
 */
#include "http/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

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

std::string failure_object(std::string_view message) {
  std::string out = R"({"error":true,"message":)";
  // Decoded first because the escaper copies non-ASCII bytes as they are, and JSON text must be
  // valid UTF-8.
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
    // A write may take only part of the bytes; the next round sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int write_output(int out_fd, int err_fd, std::string_view text, int status) {
  if (write_all(out_fd, text)) return status;
  // Lost output must not look like success. A closed pipe is the reader's choice: stay quiet.
  const int error = errno;
  // The saved errno is used because building the note or writing it could overwrite the original.
  if (error != EPIPE) {
    const std::string note =
        std::string("Error: failed to write to standard output: ") + std::strerror(error) + "\n";
    (void)write_all(err_fd, note);
  }
  return 2;
}

int report_outcome(const RequestOutcome& outcome, int out_fd, int err_fd) {
  const std::string line = (outcome.failed ? failure_object(outcome.text) : outcome.text) + "\n";
  return write_output(out_fd, err_fd, line, outcome.failed ? 2 : 0);
}

}  // namespace qv
