#pragma once
// One run of the program, with the outside world handed in.
#include <functional>
#include <optional>
#include <string_view>

namespace qv {

// What a run sees of the outside world. main passes the process's own; a test or a fuzz target
// passes its own to drive a whole run in-process.
struct World {
  // The value of an environment variable, or nothing when it is not set.
  std::function<std::optional<std::string_view>(const char* name)> env;
  std::string_view ipc_socket_path;  // used when QV_IPC_SOCKET is not set
  int in_fd = 0;
  int out_fd = 1;
  int err_fd = 2;
};

// One run: parse, port, API key, client, dispatch, send, report. Returns the exit status.
// With the reporter, the only place that prints.
int run(int argc, char** argv, const World& world);

}  // namespace qv
