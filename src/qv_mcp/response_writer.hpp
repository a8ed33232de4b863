#pragma once
// Responses come from the reader and from every worker: each goes out as one whole line, never
// interleaved with another.
#include <mutex>
#include <string_view>

namespace qv::mcp {

class ResponseWriter {
 public:
  explicit ResponseWriter(int fd) : fd_(fd) {}

  // Once the output cannot be written (the client went away), later lines are dropped.
  void write_line(std::string_view line);

 private:
  std::mutex mutex_;
  int fd_;
  bool broken_ = false;
};

}  // namespace qv::mcp
