#include "support/standin.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_exit.hpp"
#include "support/descriptors.hpp"

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 10s;
constexpr auto kStopTimeout = 5s;
// Longer than the stand-in's own limit for a barrier (10 s), so its answer says what held it.
constexpr auto kBarrierTimeout = 15s;

#if defined(MSG_NOSIGNAL)
// With this flag a send to a peer that has gone fails with EPIPE instead of raising SIGPIPE, which
// would by default end the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // the test process's SIGPIPE is then the harness's concern
#endif

// Reads by explicit offset because the child's stderr shares this descriptor's file position: a
// plain read or a seek would move the place where the child writes next.
std::string read_file(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// Reads up to the first line feed, or returns nothing at EOF or timeout.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string line;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // At least 1 ms: the deadline may pass between the loop test and the line above, and a
    // negative timeout would make poll wait forever. A timeout or a failed poll goes back to the
    // loop test.
    if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
    char c;
    // One byte at a time, so whatever follows the line feed stays in the pipe.
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A last line without a line feed is dropped, not returned.
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return std::nullopt;
}

// Never negative, because poll takes a negative timeout as no limit. Fractions are cut off: with
// 0.9 ms left the result is 0, and poll then only checks without waiting.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Connects `fd` to `address` without blocking past `deadline`; false with `why` filled otherwise.
bool connect_by(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline, std::string& why) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // A connection made at once needs no poll. Either way `fd` stays non-blocking, which exchange()
  // relies on to keep its sends within the deadline.
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) {
    why = std::string("connect: ") + std::strerror(errno);
    return false;
  }
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, milliseconds_until(deadline)) <= 0) {
    why = "no connection in time";
    return false;
  }
  // Being writable only means the attempt has ended. SO_ERROR tells whether it succeeded (0) or
  // why it failed.
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) why = std::string("connect: ") + std::strerror(error);
  return error == 0;
}

// Sends `request` on a connected `fd`, ends the sending side and reads until the peer closes,
// all by `deadline`. Nothing, with `why` filled, when that does not happen.
std::optional<std::string> exchange(int fd, std::string_view request, Clock::time_point deadline, std::string& why) {
  for (std::size_t done = 0; done < request.size();) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, milliseconds_until(deadline)) <= 0) {
      why = "the request was not taken in time";
      return std::nullopt;
    }
    // send may take only part of the request; `done` moves on by what was taken and the next round
    // offers the rest.
    const ssize_t n = ::send(fd, request.data() + done, request.size() - done, kSendFlags);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      why = std::string("send: ") + std::strerror(errno);
      return std::nullopt;
    }
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The sending side is now shut, so the peer sees the end of the request while its answer can
  // still come back.
  std::string answer;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, milliseconds_until(deadline)) <= 0) {
      why = "no answer in time; read so far: " + answer;
      return std::nullopt;
    }
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      why = std::string("read: ") + std::strerror(errno);
      return std::nullopt;
    }
    // The peer's close is the sole sign that the answer is complete. A peer that answers but keeps
    // the connection open runs into the deadline above, and `why` then carries the text read so
    // far.
    if (n == 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

// One barrier exchange on a fresh socket; the answer, or nothing with `why` filled.
std::optional<std::string> ask_barrier(int domain, const sockaddr* address, socklen_t length, std::string_view request,
                                       std::string& why) {
  const int fd = cloexec_socket(domain, SOCK_STREAM);
  if (fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  // One deadline covers connecting, sending and reading together; the steps do not each get the
  // full time.
  const auto deadline = Clock::now() + kBarrierTimeout;
  std::optional<std::string> answer;
  if (connect_by(fd, address, length, deadline, why)) answer = exchange(fd, request, deadline, why);
  ::close(fd);
  return answer;
}

}  // namespace

Standin::Standin(std::vector<std::string> flags, Env env, std::optional<std::string> ipc_path) {
  // The destructor does not run for a constructor that throws: release everything here too.
  try {
    start(std::move(flags), std::move(env), std::move(ipc_path));
  } catch (...) {
    // Works at whatever point start() failed, since members not yet set still hold -1 or an empty
    // path.
    release();
    throw;
  }
}

void Standin::start(std::vector<std::string> flags, Env env, std::optional<std::string> ipc_path) {
  std::vector<std::string> argv{"qv-standin"};
  ipc_path_ = ipc_path;
  if (ipc_path) {
    argv.insert(argv.end(), {"--ipc", *ipc_path});
  } else {
    argv.push_back("--no-ipc");
  }
  argv.insert(argv.end(), flags.begin(), flags.end());

  char log_template[] = "/tmp/qv-standin-log-XXXXXX";
  log_fd_ = cloexec_temp_file(log_template);
  if (log_fd_ < 0) throw std::runtime_error("cannot create the log file");
  // Kept only once the file exists, so release() does not unlink a name that was never created.
  log_path_ = log_template;

  int out[2];
  if (cloexec_pipe(out) != 0) throw std::runtime_error("pipe failed");
  // Stored in the member at once, so release() closes it if a later step throws.
  stdout_fd_ = out[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log_fd_, STDERR_FILENO);

  // Unlike spawn_process, this adds no PATH, and the null attributes below leave the child with
  // the caller's signal mask and ignored signals.
  std::vector<std::string> envs;
  for (const auto& [name, value] : env) envs.push_back(name + "=" + value);
  std::vector<char*> arg_ptrs, env_ptrs;
  for (auto& a : argv) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);
  for (auto& e : envs) env_ptrs.push_back(e.data());
  env_ptrs.push_back(nullptr);

  int rc = posix_spawn(&pid_, QV_STANDIN_PATH, &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    // After a failed spawn the pid is not meaningful, and stop() would send signals to it. With -1
    // it returns early.
    pid_ = -1;
    throw std::runtime_error("cannot start " + std::string(QV_STANDIN_PATH) + ": " + std::strerror(rc));
  }

  // The parent's write end is closed by now, so a child that dies early gives end of file and ends
  // this wait before the timeout.
  auto line = read_line(stdout_fd_, kStartTimeout);
  unsigned long value = 0;
  // The digits begin after the five characters of "port=": "port=8123" gives 8123. Text that is no
  // number gives 0, which the next test refuses together with values above 65535.
  if (line && line->rfind("port=", 0) == 0) value = std::strtoul(line->c_str() + 5, nullptr, 10);
  if (!line || line->rfind("port=", 0) != 0 || value == 0 || value > 65535) {
    // Stopping first settles the exit status and lets the child finish its log, both of which go
    // into the message. The log must be read here, because release() closes it once the exception
    // reaches the constructor.
    stop();
    std::string why = "stand-in did not report its port";
    if (exit_status_) why += " (exit status " + std::to_string(*exit_status_) + ")";
    throw std::runtime_error(why + "; its log:\n" + log());
  }
  port_ = static_cast<std::uint16_t>(value);
}

Standin::~Standin() { release(); }

// The child is stopped while its log and pipe are still open. Resetting each member makes a second
// call harmless.
void Standin::release() {
  stop();
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  stdout_fd_ = -1;
  if (log_fd_ >= 0) ::close(log_fd_);
  log_fd_ = -1;
  if (!log_path_.empty()) ::unlink(log_path_.c_str());
  log_path_.clear();
}

std::string Standin::log() const { return log_fd_ >= 0 ? read_file(log_fd_) : std::string(); }

void Standin::http_barrier() const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  std::string why;
  const std::optional<std::string> answer =
      ask_barrier(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                  "GET /_standin/barrier HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", why);
  // The trailing space makes the status code exactly 200. The request asks for "Connection: close"
  // because exchange() reads until the peer closes.
  if (answer && answer->starts_with("HTTP/1.1 200 ")) return;
  ADD_FAILURE() << "the stand-in on port " << port_
                << " did not pass its HTTP barrier: " << (answer ? "it answered " + *answer : why) << "\nits log:\n"
                << log();
}

// Needs ipc_path_ to be set; ipc_requests() checks that before calling.
void Standin::ipc_barrier() const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the last byte is left alone, so the path stays null-terminated.
  std::strncpy(address.sun_path, ipc_path_->c_str(), sizeof address.sun_path - 1);
  std::string why;
  const std::optional<std::string> answer =
      ask_barrier(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, R"({"action":"barrier"})", why);
  // An answer can have the right form and still report a timeout, so the start of the text alone
  // is not enough.
  if (answer && answer->starts_with(R"({"barrier":)") && answer->find("timed_out") == std::string::npos) return;
  ADD_FAILURE() << "the stand-in at " << *ipc_path_
                << " did not pass its IPC barrier: " << (answer ? "it answered " + *answer : why) << "\nits log:\n"
                << log();
}

int Standin::http_requests() const {
  http_barrier();
  std::istringstream lines(log());
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    // "qv-standin: POST /status -> 200, ..." : a method word, a space and a path.
    auto rest = line.substr(line.find(": ") == std::string::npos ? 0 : line.find(": ") + 2);
    // For "qv-standin: POST /status -> 200", `rest` is "POST /status -> 200", the space is at 4
    // and the character at 5 is '/', so the line counts. A line without ": " is tested whole.
    auto space = rest.find(' ');
    if (space != std::string::npos && space + 1 < rest.size() && rest[space + 1] == '/' &&
        rest.find(" -> ") != std::string::npos)
      ++count;
  }
  return count;
}

int Standin::ipc_requests() const {
  if (!ipc_path_) return 0;
  ipc_barrier();
  std::istringstream lines(log());
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find(": ipc request ") != std::string::npos) ++count;
  return count;
}

int Standin::stop() {
  // Once reaped, the pid may be reused by another process, so later calls return the kept status
  // and send no signal.
  if (exit_status_) return *exit_status_;
  if (pid_ < 0) return -1;
  // Set up before the signal goes out, so it watches a child that has not yet been reaped.
  const ChildExit child_exit(pid_);
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + kStopTimeout;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    const int left = milliseconds_until(deadline);
    // The grace period is over. SIGKILL cannot be caught, so the wait that follows needs no time
    // limit.
    if (left == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      exit_status_ = -1;
      return -1;
    }
    // With no descriptor to watch, poll gets a count of 0 and is just a sleep; waitpid at the top
    // of the loop then notices the end.
    pollfd p{child_exit.fd(), POLLIN, 0};
    ::poll(&p, child_exit.fd() >= 0 ? 1 : 0,
           static_cast<int>(child_exit.slice(std::chrono::milliseconds(left)).count()));
  }
  // A child ended by a signal has no exit status and gives -1, also when that signal was the
  // SIGTERM above.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return *exit_status_;
}

std::uint16_t unused_port() {
  int fd = cloexec_socket(AF_INET, SOCK_STREAM);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back into `addr`.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  // Bound but never listening, then released: connecting to it is refused.
  ::close(fd);
  return ntohs(addr.sin_port);
}

SocketState socket_state(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a socket is NotASocket. Any failure here
  // counts as Absent, not just a missing name.
  if (::lstat(path.c_str(), &st) != 0) return SocketState::Absent;
  if (!S_ISSOCK(st.st_mode)) return SocketState::NotASocket;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int fd = cloexec_socket(AF_UNIX, SOCK_STREAM);
  if (fd < 0) throw std::runtime_error("socket failed");
  // The file of a socket outlives its listener, so only a connection attempt tells Live from
  // Stale. A live listener sees a connection that closes without sending a byte.
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
  return rc == 0 ? SocketState::Live : SocketState::Stale;
}

}  // namespace qvtest
