#pragma once
// A batch's input: the file or standard input its JSON Lines are read from.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/unique_fd.hpp"

namespace qv {

// The batch's input: standard input for "-", else the file, opened for reading. Its descriptor,
// or batch_read_error's message (a directory included).
class BatchSource {
 public:
  static Result<BatchSource> open(std::string_view path, int stdin_fd);
  int fd() const { return fd_; }

 private:
  BatchSource(int fd, UniqueFd owned) : fd_(fd), owned_(std::move(owned)) {}
  int fd_;
  UniqueFd owned_;  // the opened file; none for standard input
};

// "cannot read --batch <PATH>: <strerror(error)>".
std::string batch_read_error(std::string_view path, int error);

}  // namespace qv
