#pragma once
// Where a run's output goes, and the two ways every front end ends a write: done, or lost.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string_view>

#include "cli/parser.hpp"
#include "common/exit_status.hpp"
#include "net/descriptor_write.hpp"

namespace qv {

// Tests and fuzz targets give their own descriptors.
struct OutputSink {
  int out = STDOUT_FILENO;
  int err = STDERR_FILENO;
  std::chrono::milliseconds stall_limit = kStalledWriteLimit;
};

// After a failed write to the sink's output (errno saying why): a line on its error descriptor
// (none for a closed pipe) and Exit::failure, the status lost output ends a run with.
ExitStatus output_lost(const OutputSink& sink);

// Writes `text` to the sink's output and hands back `status`; if it cannot be written,
// Exit::failure, with a line on the sink's error descriptor saying why (none for a closed pipe).
ExitStatus write_output(std::string_view text, ExitStatus status, const OutputSink& sink = {});

// Before `bytes` bytes go to the sink's output in one go: when that output is a pipe whose room
// is much smaller (Linux gives 64 KiB), asks for up to 1 MiB of room, so writer and reader take
// turns sixteen times less often; that switching, not copying, is most of the time a large
// answer takes to pass through a pipe. Only a hint: the room never shrinks, and where it cannot
// be changed (other systems, a system limit, not a pipe) nothing happens. Returns the pipe's
// room afterwards, 0 when the output is not a pipe or its room is not known.
std::size_t widen_output_pipe(const OutputSink& sink, std::size_t bytes);

// Help and version on the output, a usage error (or help asked for wrongly) on the error
// descriptor, as the parser made them; the display's own exit status, or Exit::failure when
// output that belongs on stdout could not be written.
ExitStatus print_display(const Display& display, const OutputSink& sink = {});

}  // namespace qv
