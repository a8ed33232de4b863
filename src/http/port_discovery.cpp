#include "http/port_discovery.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

namespace qv {
namespace {

constexpr std::size_t kMaxAnswerBytes = 256;
constexpr time_t kSocketLimitSeconds = 2;

// Closes the descriptor on every way out of the exchange.
class SocketFd {
 public:
  explicit SocketFd(int fd) : fd_(fd) {}
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::uint16_t> port_from_json(const nlohmann::json& port) {
  // Only a non-negative integer as written: 6001.0, -1 and numbers beyond 64 bits are not.
  if (port.is_number_unsigned()) {
    const auto value = port.get<std::uint64_t>();
    if (value > 65535) return std::nullopt;  // never cut down to 16 bits
    return static_cast<std::uint16_t>(value);
  }
  if (port.is_string()) return parse_port_text(port.get_ref<const std::string&>());
  return std::nullopt;
}

// Believe only a peer running as us or as root; anyone else could plant a socket at the path.
bool peer_is_trusted(int fd) {
#if defined(__linux__)
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  const uid_t peer_uid = cred.uid;
#else
  uid_t peer_uid = 0;
  gid_t peer_gid = 0;
  if (::getpeereid(fd, &peer_uid, &peer_gid) != 0) return false;
#endif
  return peer_uid == ::geteuid() || peer_uid == 0;
}

bool set_limit(int fd, int option) {
  struct timeval limit {};
  limit.tv_sec = kSocketLimitSeconds;
  return ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) == 0;
}

bool send_request_bytes(int fd, std::string_view bytes) {
#if defined(MSG_NOSIGNAL)
  constexpr int kFlags = MSG_NOSIGNAL;  // a vanished peer is an error, not a signal
#else
  constexpr int kFlags = 0;  // SO_NOSIGPIPE was set on the socket instead
#endif
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), kFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;  // also keeps the sum from overflowing
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> port_from_ipc_answer(std::string_view answer) {
  // The parser skips a byte order mark and stops at a NUL byte as if the input ended there;
  // neither belongs in a JSON text, so a NUL anywhere or a leading mark fails here.
  if (answer.substr(0, 3) == "\xEF\xBB\xBF" || answer.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto value = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto port = value.find("port");
  if (port == value.end()) return std::nullopt;
  return port_from_json(*port);
}

std::optional<std::uint16_t> query_port_over_ipc(std::string_view socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminator; an embedded NUL would name another socket.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path ||
      socket_path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());

  SocketFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  if (sock.get() < 0) return std::nullopt;
#if defined(SO_NOSIGPIPE)
  const int on = 1;
  if (::setsockopt(sock.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) return std::nullopt;
#endif

  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  if (!peer_is_trusted(sock.get())) return std::nullopt;
  if (!set_limit(sock.get(), SO_RCVTIMEO) || !set_limit(sock.get(), SO_SNDTIMEO)) return std::nullopt;
  if (!send_request_bytes(sock.get(), kIpcPortRequest)) return std::nullopt;

  // One read only, sending side left open: the answer must come whole, unprompted by end of input.
  char buffer[kMaxAnswerBytes];
  const ssize_t n = ::recv(sock.get(), buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  return port_from_ipc_answer(std::string_view(buffer, static_cast<std::size_t>(n)));
}

Result<std::uint16_t> resolve_port(std::optional<std::uint16_t> flag_port,
                                   std::optional<std::string_view> qv_port_env,
                                   std::string_view socket_path) {
  if (flag_port) return *flag_port;
  if (qv_port_env) {
    if (const auto port = parse_port_text(*qv_port_env)) return *port;
  }
  if (const auto port = query_port_over_ipc(socket_path)) return *port;
  return Error{std::string(kPortNotFoundMessage)};
}

}  // namespace qv
