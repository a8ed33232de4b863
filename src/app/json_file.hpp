#pragma once
// --json-file: the raw request body read from a file, or from standard input for "-".
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qv {

// The whole text of `path` ("-": `stdin_fd`, read to its end). No size limit but memory.
// Errors: "cannot read --json-file <PATH>: <reason>", or the text is not UTF-8.
Result<std::string> read_json_file(std::string_view path, int stdin_fd);

}  // namespace qv
