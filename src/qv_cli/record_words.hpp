#pragma once
// A failure in a batch record's words: the one-shot run's, minus anything that quotes the item's
// own text back (a cut-short --json-data may end inside a key).
#include <string>

#include "common/json_error.hpp"
#include "engine/failure.hpp"

namespace qv {

// The JSON reader's description without the token it was reading: the place (line and column)
// and the kind of error stay.
std::string placed_json_error_words(const JsonError& error);

// command_line_words, but a given body that is not JSON names only where the reader stopped.
std::string record_words(const Failure& failure);

}  // namespace qv
