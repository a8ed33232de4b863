#pragma once
// The stand-in desktop application as a child process for one test.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/process.hpp"

namespace qvtest {

class Standin {
 public:
  // `flags` are the stand-in's fault-mode flags; without `ipc_path` it serves no IPC socket.
  // Throws std::runtime_error when it does not start or names no port in time.
  explicit Standin(std::vector<std::string> flags = {}, Env env = {},
                   std::optional<std::string> ipc_path = std::nullopt);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  std::uint16_t port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }

  // Everything it has logged on stderr so far: one line per HTTP request, IPC exchange or
  // barrier.
  std::string log() const;
  // Number of HTTP requests it has logged (lines naming a method and a path), counted after an
  // HTTP barrier: every connection made to it before the call has been handled by then, so a
  // request a finished client sent is counted, however slowly it was served.
  int http_requests() const;
  // Number of IPC exchanges it has logged (a connection that sent nothing is not one), counted
  // after an IPC barrier; 0 when it serves no socket.
  int ipc_requests() const;

  // SIGTERM and wait; returns its exit status (-1 if it had to be killed). Safe to call twice.
  int stop();

 private:
  void start(std::vector<std::string> flags, Env env, std::optional<std::string> ipc_path);
  void release();
  // Returns once every connection accepted before the call has closed; a test failure naming
  // the barrier when the stand-in does not say so in time.
  void http_barrier() const;
  void ipc_barrier() const;

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int log_fd_ = -1;
  std::string log_path_;
  std::optional<std::string> ipc_path_;
  std::uint16_t port_ = 0;
  std::optional<int> exit_status_;
};

// A loopback port that nothing listens on at the time of the call.
std::uint16_t unused_port();

enum class SocketState { Absent, Stale, Live, NotASocket };
// What is at a Unix socket path: nothing, a socket nobody accepts on, a live listener, or a file.
SocketState socket_state(const std::string& path);

}  // namespace qvtest
