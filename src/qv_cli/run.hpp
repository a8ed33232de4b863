#pragma once
// One run of the program, with the outside world handed in.
#include "engine/world.hpp"

namespace qv {

// One run: parse, make a session, perform the operation, print. Returns the exit status.
// With the reporter, the only place that prints.
int run(int argc, char** argv, const World& world);

}  // namespace qv
