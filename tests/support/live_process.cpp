#include "support/live_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/descriptors.hpp"

namespace qvtest {

namespace live_process {
namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace
}  // namespace live_process

LiveProcess::LiveProcess(const std::vector<std::string>& args, const Env& env, Output output) {
  int in[2];
  int out[2] = {-1, -1};
  if (cloexec_pipe(in) != 0) throw std::runtime_error("pipe");
  if (output == Output::Pipe && cloexec_pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (output == Output::Pipe) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> strings{"qv-cli"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  if (const char* path = std::getenv("PATH")) env_strings.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid_, QV_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (out[1] >= 0) ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (rc != 0) throw std::runtime_error("posix_spawn qv-cli");
}

LiveProcess::~LiveProcess() {
  live_process::close_fd(in_);
  live_process::close_fd(out_);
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
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - live_process::Clock::now());
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      live_process::close_fd(out_);
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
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
  Ended ended;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
#ifdef __APPLE__
      ended.peak_rss_kib = usage.ru_maxrss / 1024;  // bytes there
#else
      ended.peak_rss_kib = usage.ru_maxrss;
#endif
      return ended;
    }
    if (live_process::Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return ended;
    }
    // Keep the child's output moving, or it would stop on a full pipe.
    while (out_ >= 0) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) break;
      char buffer[65536];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) live_process::close_fd(out_);
    }
    if (out_ < 0) std::this_thread::sleep_for(5ms);
  }
}

}  // namespace qvtest
