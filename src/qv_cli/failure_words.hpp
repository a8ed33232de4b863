#pragma once
// A failure in the words of the command line: what the one-shot run prints (after "Error: ", or
// as the failure object's message) and what a batch record's "error" holds. They name flags and
// --json-data, so they suit a person at a shell; a model is given words of its own.
#include <string>
#include <string_view>

#include "engine/failure.hpp"

namespace qv {

// What qv-cli says when no port was found.
inline constexpr std::string_view kPortNotFoundMessage = "Could not detect Quorvanta port. Is Quorvanta running?";

std::string command_line_words(const Failure& failure);

// {"error":true,"message":"..."} as one compact line, without the line feed: how a request that
// got no answer is shown on standard output.
std::string failure_object(std::string_view message);

}  // namespace qv
