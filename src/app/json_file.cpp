/*
 * Reads a request body whole into memory and then checks its encoding; failures to open, read or
 * allocate become error values worded by one shared function.
 */
#include "app/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "common/escape.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace qv {
namespace {

// Reads to the end; false with errno set on a read error.
bool read_all(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that arrives before any byte was read is no error, so the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string json_file_error(std::string_view path, int error) {
  return "cannot read --json-file '" + escape_controls(path) + "': " + std::strerror(error);
}

Result<std::string> read_json_file(std::string_view path, int stdin_fd) try {
  const std::string name(path);
  const auto failed = [&](int error) { return Error{json_file_error(path, error)}; };
  std::string text;
  if (path == "-") {
    if (!read_all(stdin_fd, text)) return failed(errno);
  } else {
    UniqueFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return failed(errno);
    struct stat info {};
    // A failed fstat is let pass: it costs only the directory check and the size hint.
    if (::fstat(file.get(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return failed(EISDIR);
      // Only a hint that saves regrowing the string; read_all goes on to the end of the file
      // whatever the size said.
      if (S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size));
    }
    if (!read_all(file.get(), text)) return failed(errno);
  }
  // Checked here so no message ever quotes bytes that are not UTF-8.
  if (!is_valid_utf8(text)) return Error{"invalid JSON for --json-file: the text is not valid UTF-8"};
  return text;
} catch (const std::bad_alloc&) {
  // The function's locals are gone in this handler, `failed` included, so the message is built
  // from the parameter.
  return Error{json_file_error(path, ENOMEM)};
}

}  // namespace qv
