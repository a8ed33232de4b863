#pragma once
// A child process driven while it runs: the test writes its standard input piece by piece and
// reads its standard output line by line, and learns its peak memory when it ends.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"

namespace qvtest {

class LiveProcess {
 public:
  enum class Stderr { Discard, Collect };

  // Starts `program` with `argv` (argv[0] included) as run_process does (same environment and
  // signal start); standard input and output are pipes held by the test, standard error is
  // discarded or collected for stderr_text().
  LiveProcess(const std::string& program, const std::vector<std::string>& argv, const Env& env, Stderr stderr_mode);
  // The built qv-cli (argv[0] "qv-cli") with `args`, standard error discarded.
  explicit LiveProcess(const std::vector<std::string>& args, const Env& env = {});
  ~LiveProcess();  // kills a child still running
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;

  bool write(const std::string& bytes);  // false once the child no longer reads
  void close_input();
  // The next line of standard output without its line feed; nothing when none comes in time or
  // the output has ended.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 10s);
  std::string stderr_text();  // what it has written to stderr so far (empty when discarded)
  // Waits until stderr holds `text` at least `times` times (a trace line the child writes on
  // reaching a state), keeping stdout for read_line meanwhile. False when stderr ends first or
  // `limit` passes.
  bool wait_for_stderr(std::string_view text, int times = 1, std::chrono::milliseconds limit = 10s);
  // Waits until stdout holds bytes beyond the lines handed out, without taking them from the
  // pipe (a writer that fills it stays blocked). False when `limit` passes first.
  bool output_waiting(std::chrono::milliseconds limit = 10s);
  // What standard output held after the last whole line read_line handed out: once the output
  // has ended, a last line cut short.
  std::string unfinished_line() const { return pending_.substr(taken_); }
  pid_t pid() const { return pid_; }

  // The child's peak resident set size so far, read while it runs (Linux); nothing elsewhere.
  // The figure a wait reports is not its own here: a child started by posix_spawn shares the
  // test's memory until exec, and the kernel carries that peak over into the child's.
  std::optional<long> peak_rss_kib_now() const;

  struct Ended {
    int exit_code = -1;     // -1: did not exit in time (it is killed) or died by a signal
    int term_signal = 0;    // the signal that ended it before the limit, or 0
    long peak_rss_kib = 0;  // as the system reports it at the end (see peak_rss_kib_now)
  };
  // Waits for the child to end, reading and dropping its output meanwhile.
  Ended wait(std::chrono::milliseconds limit = kDefaultTimeout);

 private:
  void drain_stderr();
  // One read of what standard output has, kept for read_line; the end of it closes the pipe.
  void take_output();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
  std::size_t taken_ = 0;  // bytes of pending_ already handed out as lines
  std::string err_text_;
};

}  // namespace qvtest
