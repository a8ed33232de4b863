#pragma once
// A child process driven while it runs: the test writes its standard input piece by piece and
// reads its standard output line by line, and learns its peak memory when it ends.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace qvtest {

class LiveProcess {
 public:
  enum class Output { Pipe, DevNull };

  // Starts the built qv-cli (argv[0] "qv-cli") with `args`, an environment of `env` plus PATH,
  // standard input a pipe held by the test, standard error discarded.
  LiveProcess(const std::vector<std::string>& args, const Env& env = {}, Output output = Output::Pipe);
  ~LiveProcess();  // kills a child still running
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;

  bool write(const std::string& bytes);
  void close_input();
  // The next line of standard output without its line feed; nothing when none comes in time.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 10s);

  // The child's peak resident set size so far, read while it runs (Linux); nothing elsewhere.
  // The figure a wait reports is not its own here: a child started by posix_spawn shares the
  // test's memory until exec, and the kernel carries that peak over into the child's.
  std::optional<long> peak_rss_kib_now() const;

  struct Ended {
    int exit_code = -1;      // -1: did not exit in time (it is killed) or died by a signal
    long peak_rss_kib = 0;   // as the system reports it at the end (see peak_rss_kib_now)
  };
  // Waits for the child to end, reading and dropping its output meanwhile.
  Ended wait(std::chrono::milliseconds limit = kDefaultTimeout);

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  std::size_t taken_ = 0;  // bytes of pending_ already handed out as lines
};

}  // namespace qvtest
