#pragma once
// Writing text into a man page: escapes for roff, one input line per text line.
#include <string>
#include <string_view>

namespace qv::docgen {

// Text safe inside a roff line: backslashes and hyphens escaped (so --flags copy as typed),
// characters outside ASCII as \[uXXXX], a leading '.' or '\'' guarded.
std::string roff(std::string_view text);

// Each line of a multi-line text escaped, for a .nf block.
std::string roff_block(std::string_view text);

// "\fB--name\fR" style pieces.
std::string bold(std::string_view text);
std::string italic(std::string_view text);

}  // namespace qv::docgen
