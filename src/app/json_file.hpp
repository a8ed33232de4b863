#pragma once
// --json-file: the raw request body read from a file, or from standard input for "-".
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qv {

// The whole text of `path` ("-": `stdin_fd`, read to its end). No size limit but memory: a text
// too large for it is a failure to read the file like any other.
// Errors: json_file_error's, or the text is not UTF-8.
Result<std::string> read_json_file(std::string_view path, int stdin_fd);

// "cannot read --json-file '<PATH>': <strerror(error)>", the path's control characters escaped.
std::string json_file_error(std::string_view path, int error);

}  // namespace qv
