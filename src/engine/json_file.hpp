#pragma once
// --json-file: the request body's JSON read from a file, or from standard input for "-".
#include <string>
#include <string_view>

#include "commands/request_plan.hpp"
#include "common/result.hpp"

namespace qv {

// The one JSON value of `path` ("-": `stdin_fd`, read to its end). A regular file is read a
// window at a time and never held whole beside its value; standard input and other streams are
// held whole while they are read. No size limit but memory: a text too large for it throws
// std::bad_alloc, which the caller reports as json_file_error(path, ENOMEM).
// Errors: json_file_error's; "invalid JSON for --json-file: the text is not valid UTF-8";
// "invalid JSON for --json-file: <the reader's message>".
Result<JsonFileContent> read_json_file(std::string_view path, int stdin_fd);

// "cannot read --json-file '<PATH>': <strerror(error)>", the path's control characters escaped.
std::string json_file_error(std::string_view path, int error);

}  // namespace qv
