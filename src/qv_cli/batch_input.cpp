#include "qv_cli/batch_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qv {

std::string batch_read_error(std::string_view path, int error) {
  return "cannot read --batch " + std::string(path) + ": " + std::strerror(error);
}

Result<BatchSource> BatchSource::open(std::string_view path, int stdin_fd) {
  if (path == "-") return BatchSource(stdin_fd, UniqueFd(-1));
  UniqueFd file(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Error{batch_read_error(path, errno)};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Error{batch_read_error(path, errno)};
  if (S_ISDIR(info.st_mode)) return Error{batch_read_error(path, EISDIR)};
  const int fd = file.get();
  return BatchSource(fd, std::move(file));
}

}  // namespace qv
