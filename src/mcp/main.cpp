// Entry point of qv-mcp: a client that goes away must show up as a write error, never kill the
// process.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/output.hpp"
#include "common/exit_status.hpp"
#include "common/standard_descriptors.hpp"
#include "mcp/server.hpp"
#include "net/port_discovery.hpp"

namespace {

std::optional<std::string_view> process_env(const char* name) {
  if (const char* value = std::getenv(name)) return std::string_view(value);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a descriptor: a socket given number 1 would receive the responses.
  if (!qv::open_missing_standard_descriptors()) {
    qv::write_all(STDERR_FILENO, "Error: cannot open /dev/null in place of a closed standard descriptor\n");
    return qv::Exit::failure;
  }
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const qv::World world{process_env, qv::kIpcSocketPath, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return qv::mcp::run_server(argc, argv, world);
  } catch (const std::exception& e) {
    qv::write_all(STDERR_FILENO, std::string("Error: internal error: ") + e.what() + "\n");
  } catch (...) {
    qv::write_all(STDERR_FILENO, "Error: internal error\n");
  }
  return qv::Exit::internal_error;
}
