/*
 * Starts child programs and records how they ended and what they wrote. run_process puts two pipes
 * on the child's stdout and stderr, starts it through spawn_process, then loops on poll until the
 * child is reaped and both pipes have reached end of file, or until the deadline. A descriptor of
 * -1 means closed, and the loop reads its progress from those marks. run_cli takes the same path
 * with the program fixed. A failed pipe or spawn throws, while a child that ends badly is reported
 * in the result.
 */
#include "support/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_exit.hpp"
#include "support/descriptors.hpp"

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

struct Pipe {
  int read = -1;
  int write = -1;
};

// Close-on-exec, so no other child ever holds a copy and keeps a pipe from reaching EOF.
Pipe make_pipe() {
  int fds[2];
  if (cloexec_pipe(fds) != 0) fail("pipe");
  return {fds[0], fds[1]};
}

// Takes the descriptor by reference so the caller's copy becomes -1: a second call does nothing
// and cannot close an unrelated descriptor that has since got the same number.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<std::string> environment_block(const Env& env) {
  std::vector<std::string> block;
  for (const auto& [name, value] : env) block.push_back(name + "=" + value);
  // Tests for the name, not the value, so a PATH given by the caller wins even when it is empty.
  if (!env.count("PATH")) {
    const char* path = std::getenv("PATH");
    block.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  }
  return block;
}

// The result points into `strings`, which must stay alive and unchanged until the spawn call. The
// null entry marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Appends what is readable now; closes the descriptor at end of file.
void drain(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing more for now, and the descriptor stays open. This relies on O_NONBLOCK: a blocking
    // read would wait for the writer instead.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close_fd(fd);
    return;
  }
}

}  // namespace

std::string ProcessResult::describe() const {
  std::ostringstream text;
  if (timed_out) text << "timed out and killed; ";
  if (term_signal != 0)
    text << "killed by signal " << term_signal << " (" << strsignal(term_signal) << ")";
  else
    text << "exit status " << exit_code;
  text << " after " << elapsed.count() << " ms\n--- stdout ---\n"
       << out << "\n--- stderr ---\n"
       << err << "\n--------------";
  return text.str();
}

int spawn_process(pid_t& pid, const std::string& program, const std::vector<std::string>& argv, const Env& env,
                  const posix_spawn_file_actions_t& actions) {
  // An ignored SIGPIPE would survive exec and hide exactly the fault the closed-pipe test seeks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  // The action of these two signals cannot be changed, so they stay out of the set to reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn ignores both sets above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment_block(env);
  auto arg_ptrs = pointers(args);
  auto env_ptrs = pointers(envs);
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, arg_ptrs.data(), env_ptrs.data());
  posix_spawnattr_destroy(&attributes);
  return rc;
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& argv, const Env& env,
                          std::chrono::milliseconds timeout, StdoutMode stdout_mode) {
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  // Closed before the spawn, so even the child's first write fails. The -1 also makes the loop
  // below count stdout as finished.
  if (stdout_mode == StdoutMode::ClosedPipe) close_fd(out.read);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

  ProcessResult result;
  const auto start = Clock::now();
  pid_t pid = -1;
  const int rc = spawn_process(pid, program, argv, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write ends must go, or the pipes would not reach end of file and the loop
  // would last until the deadline.
  close_fd(out.write);
  close_fd(err.write);
  if (rc != 0) {
    close_fd(out.read);
    close_fd(err.read);
    // posix_spawn returns its error number, while fail() takes its text from errno.
    errno = rc;
    fail("posix_spawn " + program);
  }

  for (int fd : {out.read, err.read})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  const auto deadline = start + timeout;
  const ChildExit child_exit(pid);
  bool reaped = false;
  // With WNOHANG waitpid returns 0 while the child runs, so nothing is recorded and the loop tries
  // again. After a success `reaped` bars further calls, since the pid may then belong to another
  // process.
  auto reap = [&](int flags) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, flags);
    if (done != pid) return;
    reaped = true;
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  };

  for (;;) {
    if (!reaped) reap(WNOHANG);
    // If the child has exited but a descendant still holds a pipe, the loop goes on to the
    // deadline, yet timed_out stays false.
    if (reaped && out.read < 0 && err.read < 0) break;
    const auto now = Clock::now();
    if (now >= deadline) {
      if (!reaped) {
        result.timed_out = true;
        ::kill(pid, SIGKILL);
        reap(0);
      }
      // Whatever is still buffered is taken; a descendant holding the pipes is not waited for.
      if (out.read >= 0) drain(out.read, result.out);
      if (err.read >= 0) drain(err.read, result.err);
      break;
    }
    // Woken by output and by the child's end, so its exit time is taken as it happens.
    pollfd fds[3];
    nfds_t count = 0;
    if (out.read >= 0) fds[count++] = {out.read, POLLIN, 0};
    if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
    if (!reaped && child_exit.fd() >= 0) fds[count++] = {child_exit.fd(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    ::poll(fds, count, static_cast<int>((reaped ? left : child_exit.slice(left)).count()));
    if (out.read >= 0) drain(out.read, result.out);
    if (err.read >= 0) drain(err.read, result.err);
  }
  close_fd(out.read);
  close_fd(err.read);
  return result;
}

ProcessResult run_cli(const std::vector<std::string>& args, const Env& env, std::chrono::milliseconds timeout,
                      StdoutMode stdout_mode) {
  std::vector<std::string> argv{"qv-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(QV_CLI_PATH, argv, env, timeout, stdout_mode);
}

}  // namespace qvtest
