#pragma once
// Writing whole byte runs to a descriptor that may be a pipe, a file, a terminal or a
// non-blocking descriptor inherited from an event-loop parent.
#include <chrono>
#include <initializer_list>
#include <string_view>

namespace qv {

// How long a non-blocking descriptor (inherited from an event-loop parent) may stay full before
// the write gives up. The wait starts afresh whenever the reader takes bytes, so a slow reader is
// served in full; only one that stops reading altogether ends the run.
inline constexpr std::chrono::milliseconds kStalledWriteLimit{60'000};

// Writes all bytes to a file descriptor; false when the write failed (closed pipe included), with
// errno saying why. A full non-blocking descriptor is waited on, see kStalledWriteLimit.
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit = kStalledWriteLimit);

// The same for several pieces in order, gathered into as few writes as the system allows.
bool write_all(int fd, std::initializer_list<std::string_view> pieces,
               std::chrono::milliseconds stall_limit = kStalledWriteLimit);

}  // namespace qv
