#include "ipc_server.hpp"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "log.hpp"

namespace standin {
namespace {

constexpr std::size_t kMaxRequest = 4096;

// SIGPIPE is ignored for the whole stand-in, so where MSG_NOSIGNAL is missing (macOS) plain flags do.
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// Close-on-exec at creation where the system offers it, set right after elsewhere: the stand-in
// starts no programs, so the short window cannot leak a descriptor.
[[maybe_unused]] int set_cloexec(int fd) {
  if (fd >= 0) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

int unix_stream_socket() {
#if defined(SOCK_CLOEXEC)
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
  return set_cloexec(::socket(AF_UNIX, SOCK_STREAM, 0));
#endif
}

int accept_client(int listener) {
#if defined(__linux__)
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#else
  return set_cloexec(::accept(listener, nullptr, nullptr));
#endif
}

bool fill_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// What answers at `path`: 0 nobody (stale), 1 a live listener, -errno when it cannot be told.
int probe(const sockaddr_un& addr) {
  int fd = unix_stream_socket();
  if (fd < 0) return -errno;
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  int err = errno;
  ::close(fd);
  if (rc == 0) return 1;
  if (err == ECONNREFUSED) return 0;
  return -err;
}

bool send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the bytes form one complete JSON value, the peer stops sending, or too much arrived.
// Never waits for end of input once a value is complete, unless `until_eof` asks for exactly that.
std::string read_request(int fd, bool until_eof) {
  std::string buffer;
  char chunk[512];
  while (buffer.size() < kMaxRequest) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (until_eof) continue;
    try {
      auto value = nlohmann::json::parse(buffer);
      (void)value;
      break;
    } catch (const nlohmann::json::parse_error& e) {
      // An error past the last byte means the value is still incomplete.
      if (e.byte <= buffer.size()) break;
    }
  }
  return buffer;
}

void wait_for_peer_to_leave(int fd) {
  char scratch[512];
  for (;;) {
    ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

std::string long_reply(std::uint16_t http_port) {
  // Port first, so even the truncated prefix a client reads names it.
  nlohmann::ordered_json reply;
  reply["port"] = http_port;
  reply["padding"] = std::string(300, 'x');
  return reply.dump();
}

bool is_barrier(const std::string& request) {
  try {
    const auto value = nlohmann::json::parse(request);
    return value.is_object() && value.value("action", nlohmann::json()) == kIpcBarrierAction;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

void serve_ipc_connection(int fd, const Options& options, std::uint16_t http_port, const OpenConnection& connection) {
  // A peer that never sends must not hold the thread forever, except in silent mode.
  if (!options.ipc_silent) {
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  std::string request = read_request(fd, options.ipc_until_eof);
  if (request.empty()) {
    // A probe, or a client that gave up before asking: nothing to answer.
    ::close(fd);
    return;
  }
  if (is_barrier(request)) {
    // Whatever the fault mode: a barrier is the tests' own question, not the client's.
    (void)send_all(fd, barrier_answer(connection.number(), connection.pass_barrier("ipc barrier")));
    ::close(fd);
    return;
  }
  std::string summary = "ipc request " + std::to_string(request.size()) + " bytes";
  if (options.ipc_silent) {
    log_line(summary + " -> no answer (silent)");
    wait_for_peer_to_leave(fd);
    ::close(fd);
    return;
  }
  std::string reply = options.ipc_answer ? *options.ipc_answer
                      : options.ipc_long ? long_reply(http_port)
                                         : ipc_reply(request, http_port);
  // Logged before sending, so a client holding the answer can rely on the line being there.
  log_line(summary + " -> answering " + std::to_string(reply.size()) + " bytes");
  if (!send_all(fd, reply)) log_line("ipc: sending the answer failed");
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace

std::string ipc_reply(const std::string& request, std::uint16_t http_port) {
  try {
    auto value = nlohmann::json::parse(request);
    if (value.is_object() && value.value("action", nlohmann::json()) == "getPort")
      return nlohmann::json{{"port", http_port}}.dump();
  } catch (const nlohmann::json::exception&) {}
  return R"({"error":"unknown action"})";
}

std::optional<IpcServer> IpcServer::open(const std::string& path, std::string& error) {
  sockaddr_un addr;
  if (!fill_address(path, addr)) {
    error = "IPC path too long: " + path;
    return std::nullopt;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " exists and is not a socket; leaving it alone";
      return std::nullopt;
    }
    int state = probe(addr);
    if (state == 1) {
      error = "something already answers at " + path + "; not taking it over";
      return std::nullopt;
    }
    if (state < 0) {
      error = "cannot tell whether " + path + " is in use: " + std::strerror(-state);
      return std::nullopt;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove stale socket " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    log_line("removed stale socket " + path);
  }

  int fd = unix_stream_socket();
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  if (::lstat(path.c_str(), &st) != 0) {
    error = "socket " + path + " vanished after bind";
    ::close(fd);
    return std::nullopt;
  }
  return IpcServer(fd, path, st.st_dev, st.st_ino);
}

void IpcServer::serve(const Options& options, std::uint16_t http_port) const {
  ConnectionLedger ledger;
  for (;;) {
    int client = accept_client(fd_);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      log_line(std::string("ipc accept failed: ") + std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    std::thread([client, &options, http_port, connection = OpenConnection(ledger)] {
      serve_ipc_connection(client, options, http_port, connection);
    }).detach();
  }
}

void IpcServer::remove_socket_file() const {
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
}

}  // namespace standin
