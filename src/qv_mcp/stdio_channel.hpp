#pragma once
// Over stdio every message's answers go to the one output. They come from the reader and from
// every worker: each goes out as one whole line, never interleaved with another.
#include <mutex>
#include <string_view>

#include "mcp/channel.hpp"

namespace qv::mcp {

class StdioChannel final : public Channel {
 public:
  explicit StdioChannel(int fd) : fd_(fd) {}

  // Once the output cannot be written (the client went away), later lines are dropped.
  bool send(std::string_view line) override;
  void reply(std::string_view line) override { send(line); }

 private:
  std::mutex mutex_;
  int fd_;
  bool broken_ = false;
};

}  // namespace qv::mcp
