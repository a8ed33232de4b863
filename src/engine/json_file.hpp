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
// std::bad_alloc, which the caller reports as json_file_failure(path, ENOMEM).
// Failures: UnreadableJsonFile (the system's error); InvalidJson from --json-file (a text that
// is not UTF-8, or what the reader found wrong).
Result<JsonFileContent, BuildFailure> read_json_file(std::string_view path, int stdin_fd);

// --json-file PATH could not be read: `error` is the system's error number.
BuildFailure json_file_failure(std::string_view path, int error);

}  // namespace qv
