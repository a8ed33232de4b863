/*
 * Opens a batch's input and ties the descriptor to the object's lifetime: an opened file is closed
 * with it, a borrowed standard input stays open.
 */
#include "app/batch_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

Result<BatchSource> BatchSource::open(std::string_view path, int stdin_fd) {
  if (path == "-") return BatchSource(stdin_fd, false);
  const std::string name(path);
  const auto failed = [&](int error) { return Error{"cannot read --batch " + name + ": " + std::strerror(error)}; };
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  // From here the descriptor has an owner, so the failing returns below close it too.
  BatchSource source(fd, true);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(errno);
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  return source;
}

BatchSource::~BatchSource() {
  if (owned_) ::close(fd_);
}

}  // namespace qv
