#include "qv_mcp/stdio_channel.hpp"

#include "net/descriptor_write.hpp"

namespace qv::mcp {

bool StdioChannel::send(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (!broken_ && !write_all(fd_, line)) broken_ = true;
  return !broken_;
}

}  // namespace qv::mcp
