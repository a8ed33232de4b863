/*
 * Writes lines to one descriptor under a lock; after a failed write, later calls write nothing.
 */
#include "mcp/response_writer.hpp"

#include "app/output.hpp"

namespace qv::mcp {

bool ResponseWriter::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (broken_) return false;
  if (!write_all(fd_, line)) broken_ = true;
  return !broken_;
}

}  // namespace qv::mcp
