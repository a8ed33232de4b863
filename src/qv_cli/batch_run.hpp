#pragma once
// A batch run: items read as they arrive, performed through one session with a bounded number
// in flight, and one record each written in input order as soon as it and all before it are done.
#include <string_view>

#include "cli/parser.hpp"
#include "common/exit_status.hpp"
#include "engine/debug_trace.hpp"
#include "engine/world.hpp"
#include "qv_cli/report.hpp"

namespace qv {

// Runs the batch a command line gave and hands back its exit status: 0 when every item exited 0,
// 4 when one did not, 2 when the batch cannot run (one message on the sink's error descriptor,
// no record), its input failed part way, or its records could not be written.
ExitStatus run_batch(const BatchLine& line, std::string_view program, const World& world, const DebugTrace& trace,
                     const OutputSink& sink);

}  // namespace qv
