#pragma once
// Running a program as a child process with a clean environment, capturing all it writes.
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

using Env = std::map<std::string, std::string>;
using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 20s;

enum class StdoutMode {
  Capture,     // a pipe that is read to the end
  ClosedPipe,  // a pipe whose read end is already closed: every write fails with EPIPE
};

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_code = -1;   // set when the child exited
  int term_signal = 0;  // set when a signal ended the child
  bool timed_out = false;
  std::chrono::milliseconds elapsed{0};

  bool exited() const { return term_signal == 0 && exit_code >= 0; }
  // One readable block for assertion messages.
  std::string describe() const;
};

// Starts `program` with `argv` (argv[0] included) and an environment made only of `env` plus
// PATH. The child starts with every signal at its default action and none blocked, so a test
// sees what a shell would. A child still running at `timeout` is killed with SIGKILL.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& argv, const Env& env = {},
                          std::chrono::milliseconds timeout = kDefaultTimeout,
                          StdoutMode stdout_mode = StdoutMode::Capture);

// The start every child here shares: posix_spawn of `program` with `argv` (argv[0] included),
// `actions` for its standard streams, an environment made only of `env` plus PATH, every signal
// at its default action and none blocked. Returns what posix_spawn returns.
int spawn_process(pid_t& pid, const std::string& program, const std::vector<std::string>& argv, const Env& env,
                  const posix_spawn_file_actions_t& actions);

// The built qv-cli with argv[0] "qv-cli".
ProcessResult run_cli(const std::vector<std::string>& args, const Env& env = {},
                      std::chrono::milliseconds timeout = kDefaultTimeout,
                      StdoutMode stdout_mode = StdoutMode::Capture);

}  // namespace qvtest
