#pragma once
// Printing a run's outcome and the byte-level helpers it needs.
#include <string>
#include <string_view>

#include "http/request_sender.hpp"
#include "common/utf8.hpp"

namespace qv {

// {"error":true,"message":"..."} as one compact line, without the line feed.
std::string failure_object(std::string_view message);

// Writes all bytes to a file descriptor; false when the write failed (closed pipe included).
bool write_all(int fd, std::string_view bytes);

// Response text + line feed -> exit 0; failure object + line feed on stdout -> exit 2.
// Returns the exit status for the entry point to end the process with.
int report_outcome(const RequestOutcome& outcome);

}  // namespace qv
