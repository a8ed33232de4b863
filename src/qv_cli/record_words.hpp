#pragma once
// A failure in a batch record's words: the one-shot run's, minus anything that quotes the item's
// own text back (a cut-short --json-data may end inside a key).
#include <string>
#include <string_view>

#include "cli/failure.hpp"

namespace qv {

// The JSON reader's description without the text it was reading: "...; last read: '<token>'"
// and all that follows it are dropped, so the place (line and column) and the kind of error stay.
std::string without_read_text(std::string_view reader_message);

// command_line_words, but a given body that is not JSON names only where the reader stopped.
std::string record_words(const Failure& failure);

}  // namespace qv
