#pragma once
// What every program we ship does around its run: standard descriptors held open, SIGPIPE
// ignored (a closed pipe must show up as a write error, never kill the process), the process's
// own world, and an exception turned into the internal-error status.
#include "engine/world.hpp"

namespace qv {

using ProgramRun = int (*)(int argc, char** argv, const World& world);

// Calls `program` with the process's world and returns the status to end the process with.
int run_process(int argc, char** argv, ProgramRun program);

}  // namespace qv
