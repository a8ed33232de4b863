#include "mcp_child.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/descriptors.hpp"

namespace mcptest {

namespace {

using Clock = std::chrono::steady_clock;

void make_pipe(int fds[2]) {
  if (qvtest::cloexec_pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

}  // namespace

McpChild::McpChild(std::vector<std::string> args, qvtest::Env env) {
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv{"qv-mcp"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv;
  for (const auto& [name, value] : env) envv.push_back(name + "=" + value);
  if (!env.count("PATH")) envv.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> argp, envp;
  for (auto& s : argv) argp.push_back(s.data());
  argp.push_back(nullptr);
  for (auto& s : envv) envp.push_back(s.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid_, QV_MCP_PATH, &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (rc != 0) throw std::runtime_error(std::string("cannot start qv-mcp: ") + std::strerror(rc));
  ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
}

McpChild::~McpChild() {
  if (in_ >= 0) ::close(in_);
  if (pid_ > 0 && exit_status_ < 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void McpChild::send(const std::string& line) {
  const std::string bytes = line + "\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("write to qv-mcp: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

void McpChild::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

void McpChild::drain_stderr() {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(err_, chunk, sizeof chunk);
    if (n <= 0) return;
    err_text_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string McpChild::stderr_text() {
  drain_stderr();
  return err_text_;
}

bool McpChild::fill(std::chrono::milliseconds limit) {
  if (out_ended_) return false;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    drain_stderr();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(out_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      out_ended_ = true;
      return false;
    }
    out_buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

std::optional<std::string> McpChild::read_line(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const std::size_t feed = out_buffer_.find('\n');
    if (feed != std::string::npos) {
      std::string line = out_buffer_.substr(0, feed);
      out_buffer_.erase(0, feed + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !fill(left)) return std::nullopt;
  }
}

std::optional<Json> McpChild::read_message(std::chrono::milliseconds limit) {
  const std::optional<std::string> line = read_line(limit);
  if (!line) return std::nullopt;
  try {
    return Json::parse(*line);
  } catch (const Json::exception&) {
    ADD_FAILURE() << "not a JSON line on stdout: " << *line;
    return std::nullopt;
  }
}

std::vector<std::string> McpChild::finish(std::chrono::milliseconds limit) {
  close_input();
  const auto deadline = Clock::now() + limit;
  std::vector<std::string> lines;
  while (auto line = read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
    lines.push_back(std::move(*line));
  }
  while (Clock::now() < deadline) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    ::usleep(10'000);
  }
  drain_stderr();
  return lines;
}

Json request(int id, const std::string& method, Json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

const Json* Transcript::response(const Json& id) const {
  for (const Json& m : messages) {
    if (m.contains("id") && m["id"] == id) return &m;
  }
  return nullptr;
}

Transcript run_lines(const std::vector<std::string>& lines, std::vector<std::string> args, qvtest::Env env) {
  McpChild child(std::move(args), std::move(env));
  for (const std::string& line : lines) child.send(line);
  Transcript t;
  for (const std::string& line : child.finish()) {
    try {
      t.messages.push_back(Json::parse(line));
    } catch (const Json::exception&) {
      ADD_FAILURE() << "not a JSON line on stdout: " << line;
    }
  }
  t.exit_status = child.exit_status();
  t.err = child.stderr_text();
  return t;
}

}  // namespace mcptest
