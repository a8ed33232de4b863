#include "support/live_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/child_exit.hpp"
#include "support/descriptors.hpp"

namespace qvtest {

namespace live_process {
namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void make_pipe(int fds[2]) {
  if (cloexec_pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

std::chrono::milliseconds left_until(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace
}  // namespace live_process

LiveProcess::LiveProcess(const std::string& program, const std::vector<std::string>& argv, const Env& env,
                         Stderr stderr_mode) {
  int in[2], out[2], err[2] = {-1, -1};
  live_process::make_pipe(in);
  live_process::make_pipe(out);
  if (stderr_mode == Stderr::Collect) live_process::make_pipe(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (stderr_mode == Stderr::Collect) {
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const int rc = spawn_process(pid_, program, argv, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  live_process::close_fd(in[0]);
  live_process::close_fd(out[1]);
  live_process::close_fd(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
  if (err_ >= 0) ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
}

LiveProcess::LiveProcess(const std::vector<std::string>& args, const Env& env)
    : LiveProcess(
          QV_CLI_PATH,
          [&] {
            std::vector<std::string> argv{"qv-cli"};
            argv.insert(argv.end(), args.begin(), args.end());
            return argv;
          }(),
          env, Stderr::Discard) {}

LiveProcess::~LiveProcess() {
  live_process::close_fd(in_);
  live_process::close_fd(out_);
  live_process::close_fd(err_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool LiveProcess::write(const std::string& bytes) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that has ended fails the write, not the test process
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void LiveProcess::close_input() { live_process::close_fd(in_); }

void LiveProcess::drain_stderr() {
  char chunk[4096];
  while (err_ >= 0) {
    const ssize_t n = ::read(err_, chunk, sizeof chunk);
    if (n > 0) {
      err_text_.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) live_process::close_fd(err_);
      return;
    }
  }
}

std::string LiveProcess::stderr_text() {
  drain_stderr();
  return err_text_;
}

bool LiveProcess::wait_for_stderr(std::string_view text, int times, std::chrono::milliseconds limit) {
  const auto deadline = live_process::Clock::now() + limit;
  const auto seen = [&] {
    int count = 0;
    for (std::size_t at = err_text_.find(text); at != std::string::npos; at = err_text_.find(text, at + 1)) {
      if (++count >= times) return true;
    }
    return false;
  };
  for (;;) {
    drain_stderr();
    if (seen()) return true;
    const auto left = live_process::left_until(deadline);
    if (err_ < 0 || left.count() <= 0) return false;
    pollfd p[2] = {{err_, POLLIN, 0}, {out_, POLLIN, 0}};
    if (::poll(p, out_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) continue;
    // Standard output is kept for read_line, or the child would stop on its full pipe.
    if (out_ >= 0 && p[1].revents != 0) take_output();
  }
}

void LiveProcess::take_output() {
  char buffer[65536];
  const ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    live_process::close_fd(out_);
    return;
  }
  pending_.append(buffer, static_cast<std::size_t>(n));
}

bool LiveProcess::output_waiting(std::chrono::milliseconds limit) {
  if (pending_.size() > taken_) return true;
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  int unread = 0;
  // Readable with nothing to read is the end of the output, not bytes waiting.
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0 && ::ioctl(out_, FIONREAD, &unread) == 0 && unread > 0;
}

std::optional<std::string> LiveProcess::read_line(std::chrono::milliseconds limit) {
  const auto deadline = live_process::Clock::now() + limit;
  for (;;) {
    if (const std::size_t end = pending_.find('\n', taken_); end != std::string::npos) {
      std::string line = pending_.substr(taken_, end - taken_);
      taken_ = end + 1;
      return line;
    }
    pending_.erase(0, taken_);
    taken_ = 0;
    const auto left = live_process::left_until(deadline);
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    // Standard error is read as it comes too, or the child would stop on its full pipe.
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, err_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) continue;
    if (err_ >= 0 && p[1].revents != 0) drain_stderr();
    if (p[0].revents != 0) take_output();
  }
}

std::optional<long> LiveProcess::peak_rss_kib_now() const {
#if defined(__linux__)
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
#endif
  return std::nullopt;
}

LiveProcess::Ended LiveProcess::wait(std::chrono::milliseconds limit) {
  const auto deadline = live_process::Clock::now() + limit;
  const ChildExit child_exit(pid_);
  Ended ended;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended.term_signal = WTERMSIG(status);
#ifdef __APPLE__
      ended.peak_rss_kib = usage.ru_maxrss / 1024;  // bytes there
#else
      ended.peak_rss_kib = usage.ru_maxrss;
#endif
      drain_stderr();
      return ended;
    }
    if (live_process::Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      drain_stderr();
      return ended;
    }
    // Keep the child's output moving, or it would stop on a full pipe; wake when it ends.
    pollfd p[3];
    nfds_t count = 0;
    if (out_ >= 0) p[count++] = {out_, POLLIN, 0};
    if (err_ >= 0) p[count++] = {err_, POLLIN, 0};
    if (child_exit.fd() >= 0) p[count++] = {child_exit.fd(), POLLIN, 0};
    ::poll(p, count, static_cast<int>(child_exit.slice(live_process::left_until(deadline)).count()));
    if (out_ >= 0 && p[0].revents != 0) {
      char buffer[65536];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) live_process::close_fd(out_);
    }
    drain_stderr();
  }
}

}  // namespace qvtest
