#pragma once
// Printing an operation's outcome as a one-shot run does.
#include <string>
#include <string_view>

#include "engine/outcome.hpp"
#include "engine/output_sink.hpp"

namespace qv {

// Prints an operation's outcome as a one-shot run does and hands back the exit status to end
// with: Exit::failure when output that belongs on stdout could not be written.
ExitStatus report(const Outcome& outcome, const OutputSink& sink = {});

}  // namespace qv
