#pragma once
// A batch's input: the file or standard input its JSON Lines are read from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_reader.hpp"
#include "common/result.hpp"

namespace qv {

// The batch's input: standard input for "-", else the file, opened for reading. Its descriptor,
// or "cannot read --batch PATH: <reason>" (a directory included).
class BatchSource {
 public:
  static Result<BatchSource> open(std::string_view path, int stdin_fd);
  BatchSource(BatchSource&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
  BatchSource(const BatchSource&) = delete;
  BatchSource& operator=(const BatchSource&) = delete;
  BatchSource& operator=(BatchSource&&) = delete;
  ~BatchSource();

  int fd() const { return fd_; }
  bool is_stdin() const { return !owned_; }

 private:
  BatchSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_;
  bool owned_;
};

}  // namespace qv
