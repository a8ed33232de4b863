#pragma once
// What a run sees of the outside world, handed in so a test or a fuzz target can drive whole
// runs in-process.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "net/port_discovery.hpp"

namespace qv {

// main passes the process's own; a test or a fuzz target passes its own.
struct World {
  // The value of an environment variable, or nothing when it is not set.
  std::function<std::optional<std::string_view>(const char* name)> env;
  std::string_view ipc_socket_path;  // used when QV_IPC_SOCKET is not set
  int in_fd = 0;
  int out_fd = 1;
  int err_fd = 2;
  // Each of the IPC socket's two limits (connecting and writing, reading the answer); a test
  // sets it short to meet a silent socket without waiting the product's whole limit.
  std::chrono::milliseconds ipc_limit = kIpcLimit;
};

}  // namespace qv
