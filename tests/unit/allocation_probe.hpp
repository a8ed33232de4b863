#pragma once
// The largest single allocation made through operator new since the last reset, so a test can
// show that a claim in a reply did not turn into a claim on memory.
#include <cstddef>

namespace qv::test {

void reset_largest_allocation();
std::size_t largest_allocation();

}  // namespace qv::test
