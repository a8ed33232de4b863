#include "support/descriptors.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qvtest {
namespace {

// Sets close-on-exec, or closes the descriptor and reports the failure.
[[maybe_unused]] int with_cloexec(int fd) {  // unused where every call is atomic
  if (fd < 0) return fd;
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int cloexec_socket(int domain, int type) {
#if defined(SOCK_CLOEXEC)
  return ::socket(domain, type | SOCK_CLOEXEC, 0);
#else
  return with_cloexec(::socket(domain, type, 0));
#endif
}

int cloexec_pipe(int fds[2]) {
#if defined(__linux__)
  return ::pipe2(fds, O_CLOEXEC);
#else
  if (::pipe(fds) != 0) return -1;
  if (with_cloexec(fds[0]) < 0) {
    ::close(fds[1]);
    return -1;
  }
  if (with_cloexec(fds[1]) < 0) {
    ::close(fds[0]);
    return -1;
  }
  return 0;
#endif
}

int cloexec_temp_file(char* path_template) {
#if defined(__linux__)
  return ::mkostemp(path_template, O_CLOEXEC);
#else
  return with_cloexec(::mkstemp(path_template));
#endif
}

}  // namespace qvtest
