#pragma once
// Failures in words for a model that called a tool: what happened, in terms of the tool's
// arguments and the application (never the command line's flags or programs), and what the
// model can do next. Worded from the same facts the command line words its own way.
#include <string>

#include "engine/failure.hpp"

namespace qv::mcp {

std::string model_words(const Failure& failure);

// The second text of a result whose answer came with an error status (400 or more): the status
// and what to do about it; the answer itself is the first text.
std::string http_error_words(unsigned status, const std::string& reason);

}  // namespace qv::mcp
