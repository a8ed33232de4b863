#pragma once
// A scripted peer for the http tests: accepts one connection on a listening socket in a thread
// and lets the test decide what it reads, writes, and when it goes quiet.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace qv::test {

#if defined(MSG_NOSIGNAL)
inline constexpr int kNoSignal = MSG_NOSIGNAL;
#else
inline constexpr int kNoSignal = 0;
#endif

using namespace std::chrono_literals;

// The accepted connection as a script sees it. Every wait also ends when the test stops the peer.
class PeerConnection {
 public:
  PeerConnection(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

  // Sleeps, unless the test is done with the peer; false then.
  bool pause(std::chrono::milliseconds duration) { return !wait_readable(stop_fd_, duration); }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), kNoSignal);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // One read of whatever is there within the wait; empty on end of input or silence.
  std::string read_some(std::chrono::milliseconds wait = 3000ms) {
    if (!wait_readable(fd_, wait)) return {};
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    received_.append(buffer, static_cast<std::size_t>(n));
    return std::string(buffer, static_cast<std::size_t>(n));
  }

  // Reads one HTTP request: the head, then as many body bytes as Content-Length announces.
  void read_http_request() {
    std::size_t head_end;
    while ((head_end = received_.find("\r\n\r\n")) == std::string::npos) {
      if (read_some().empty()) return;
    }
    const std::size_t wanted = head_end + 4 + content_length(received_.substr(0, head_end));
    while (received_.size() < wanted) {
      if (read_some().empty()) return;
    }
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Closes with a reset instead of an orderly end.
  void reset() {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close();
  }

  const std::string& received() const { return received_; }

 private:
  bool wait_readable(int fd, std::chrono::milliseconds wait) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int n = ::poll(fds, fd == stop_fd_ ? 1 : 2, static_cast<int>(wait.count()));
    return n > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0;
  }

  static std::size_t content_length(std::string head) {
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = head.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(head.substr(at + 17));
  }

  int fd_;
  int stop_fd_;
  std::string received_;
};

// Owns the listening socket and the thread that serves its first connection with the script.
class ScriptedPeer {
 public:
  using Script = std::function<void(PeerConnection&)>;

  ScriptedPeer(int listen_fd, Script script) : listen_fd_(listen_fd) {
    if (::pipe(stop_pipe_) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this, script = std::move(script)] { serve(script); });
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;
  ~ScriptedPeer() {
    stop();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

  // A peer on 127.0.0.1 with a port of the system's choosing.
  static int listen_tcp_loopback(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), len) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
      throw std::runtime_error("loopback listen failed");
    }
    *port = ntohs(address.sin_port);
    return fd;
  }

  // A bound Unix socket; `listen_now` false leaves listen() to the caller.
  static int bind_unix(const std::string& path, bool listen_now = true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listen_now && ::listen(fd, 4) != 0)) {
      throw std::runtime_error("unix listen failed");
    }
    return fd;
  }

  // Ends every wait of the script and joins it; what it saw can be read afterwards.
  void stop() {
    if (!thread_.joinable()) return;
    const char byte = 1;
    (void)!::write(stop_pipe_[1], &byte, 1);
    thread_.join();
    ::close(listen_fd_);
  }

  bool accepted() const { return accepted_; }
  const std::string& received() const { return received_; }

 private:
  void serve(const Script& script) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, 10000) <= 0 || (fds[0].revents & POLLIN) == 0) return;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    accepted_ = true;
    PeerConnection connection(fd, stop_pipe_[0]);
    script(connection);
    received_ = connection.received();
    connection.close();
  }

  int listen_fd_;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> accepted_{false};
  std::string received_;
  std::thread thread_;
};

}  // namespace qv::test
