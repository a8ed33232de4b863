// Entry point: a closed pipe must show up as a write error, never kill the process.
#include <csignal>
#include <exception>
#include <string>

#include <unistd.h>

#include "http/output.hpp"
#include "main/dispatcher.hpp"
#include "main/entry.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return qv::run(argc, argv);
  } catch (const std::exception& e) {
    qv::write_all(STDERR_FILENO, std::string("Error: internal error: ") + e.what() + "\n");
  } catch (...) {
    qv::write_all(STDERR_FILENO, "Error: internal error\n");
  }
  return qv::kExitInternalError;
}
