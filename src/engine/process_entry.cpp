#include "engine/process_entry.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "common/exit_status.hpp"
#include "common/standard_descriptors.hpp"
#include "net/descriptor_write.hpp"
#include "net/port_discovery.hpp"

namespace qv {

namespace {

std::optional<std::string_view> process_env(const char* name) {
  if (const char* value = std::getenv(name)) return std::string_view(value);
  return std::nullopt;
}

}  // namespace

int run_process(int argc, char** argv, ProgramRun program) {
  // Before anything opens a descriptor: a socket given number 1 or 2 would receive the output
  // or the debug trace.
  if (!open_missing_standard_descriptors()) {
    write_all(STDERR_FILENO, "Error: cannot open /dev/null in place of a closed standard descriptor\n");
    return Exit::failure;
  }
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const World world{process_env, kIpcSocketPath, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return program(argc, argv, world);
  } catch (const std::exception& e) {
    write_all(STDERR_FILENO, std::string("Error: internal error: ") + e.what() + "\n");
  } catch (...) {
    write_all(STDERR_FILENO, "Error: internal error\n");
  }
  return Exit::internal_error;
}

}  // namespace qv
