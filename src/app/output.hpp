#pragma once
// Printing a run's outcome and the byte-level helpers it needs.
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/outcome.hpp"
#include "common/utf8.hpp"

namespace qv {

// How long a non-blocking descriptor (inherited from an event-loop parent) may stay full before
// the write gives up. The wait starts afresh whenever the reader takes bytes, so a slow reader is
// served in full; only one that stops reading altogether ends the run.
inline constexpr std::chrono::milliseconds kStalledWriteLimit{60'000};

// Where a run's output goes. Tests and fuzz targets give their own descriptors.
struct OutputSink {
  int out = STDOUT_FILENO;
  int err = STDERR_FILENO;
  std::chrono::milliseconds stall_limit = kStalledWriteLimit;
};

// {"error":true,"message":"..."} as one compact line, without the line feed.
std::string failure_object(std::string_view message);

// Writes all bytes to a file descriptor; false when the write failed (closed pipe included), with
// errno saying why. A full non-blocking descriptor is waited on, see kStalledWriteLimit.
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit = kStalledWriteLimit);

// The same for several pieces in order, gathered into as few writes as the system allows.
bool write_all(int fd, std::initializer_list<std::string_view> pieces,
               std::chrono::milliseconds stall_limit = kStalledWriteLimit);

// After a failed write to the sink's output (errno saying why): a line on its error descriptor
// (none for a closed pipe) and Exit::failure, the status lost output ends a run with.
ExitStatus output_lost(const OutputSink& sink);

// Writes `text` to the sink's output and hands back `status`; if it cannot be written,
// Exit::failure, with a line on the sink's error descriptor saying why (none for a closed pipe).
ExitStatus write_output(std::string_view text, ExitStatus status, const OutputSink& sink = {});

// Prints an operation's outcome as a one-shot run does and hands back the exit status to end
// with: Exit::failure when output that belongs on stdout could not be written.
ExitStatus report(const Outcome& outcome, const OutputSink& sink = {});

}  // namespace qv
