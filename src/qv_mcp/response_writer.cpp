#include "qv_mcp/response_writer.hpp"

#include "net/descriptor_write.hpp"

namespace qv::mcp {

void ResponseWriter::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (!broken_ && !write_all(fd_, line)) broken_ = true;
}

}  // namespace qv::mcp
