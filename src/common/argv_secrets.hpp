#pragma once
// Keeping secret values out of the process list once the run holds its own copy.
#include <span>
#include <string_view>

namespace qv {

// Overwrites each value in place inside the argv string that holds it, so ps and
// /proc/<pid>/cmdline no longer show it. Views that lie in no argv string are left alone.
void wipe_from_argv(int argc, char** argv, std::span<const std::string_view> values);

}  // namespace qv
