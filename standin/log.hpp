#pragma once
// One log line on stderr per event, written with a single call so threads never interleave.
#include <string>
#include <string_view>

namespace standin {

void log_line(std::string_view text);

// Control and non-ASCII bytes as '?', so a request can never forge or split a log line.
std::string printable(std::string_view text);

}  // namespace standin
