#include "net/port_discovery.hpp"

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "common/escape.hpp"
#include "net/stream.hpp"

namespace qv {
namespace {

constexpr std::size_t kMaxAnswerBytes = 256;
constexpr std::size_t kShownAnswerBytes = 64;  // enough to recognise an answer in the trace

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
// Returns the peer's uid when it is someone else, or the reason it could not be told.
std::optional<std::string> untrusted_peer(int fd) {
#if defined(__linux__)
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
    return std::string("the peer's user cannot be told");
  }
  const uid_t peer_uid = cred.uid;
#else
  uid_t peer_uid = 0;
  gid_t peer_gid = 0;
  if (::getpeereid(fd, &peer_uid, &peer_gid) != 0) return std::string("the peer's user cannot be told");
#endif
  if (peer_uid == ::geteuid() || peer_uid == 0) return std::nullopt;
  return "peer runs as another user (uid " + std::to_string(peer_uid) + ")";
}

IpcFailure failure(IpcFault fault, std::string detail) { return IpcFailure{fault, std::move(detail)}; }

IpcFailure connect_failure(int error) {
  switch (error) {
    case ENOENT: return failure(IpcFault::NoSocket, "no such file");
    case ECONNREFUSED: return failure(IpcFault::Refused, "connection refused (nobody listens)");
    // A Unix socket's connect does not wait for room in a full queue once non-blocking.
    case EAGAIN: return failure(IpcFault::Busy, "the listener takes no more connections (its queue is full)");
    default: return failure(IpcFault::ConnectFailed, std::string("connect failed: ") + std::strerror(error));
  }
}

std::string limit_text(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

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

bool IpcFailure::may_pass_later() const {
  return fault == IpcFault::NoSocket || fault == IpcFault::Refused || fault == IpcFault::Busy ||
         fault == IpcFault::Silent;
}

IpcAnswer ask_port_over_ipc(std::string_view socket_path, std::chrono::milliseconds limit) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminator; an embedded NUL would name another socket.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path ||
      socket_path.find('\0') != std::string_view::npos) {
    return failure(IpcFault::BadPath, "not a usable socket path");
  }
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());

  Stream stream;
  if (const StreamStatus opened = stream.open(AF_UNIX); !opened.ok()) {
    return failure(IpcFault::ConnectFailed, std::string("socket: ") + std::strerror(opened.error));
  }

  // Connecting and writing share the first limit: a listener that never accepts cannot hold us.
  const Deadline send_deadline = Deadline::after(limit);
  const StreamStatus connected =
      stream.connect(reinterpret_cast<const sockaddr*>(&address), sizeof address, send_deadline);
  if (connected.kind == StreamStatus::Kind::timed_out) {
    return failure(IpcFault::Silent, "no connection within " + limit_text(limit));
  }
  if (!connected.ok()) return connect_failure(connected.error);
  if (auto who = untrusted_peer(stream.fd())) return failure(IpcFault::Untrusted, std::move(*who));
  const StreamStatus sent = stream.send_all(kIpcPortRequest, send_deadline);
  if (sent.kind == StreamStatus::Kind::timed_out) {
    return failure(IpcFault::Silent, "the request was not taken within " + limit_text(limit));
  }
  if (!sent.ok()) return failure(IpcFault::SendFailed, std::string("write failed: ") + std::strerror(sent.error));

  // One read only, sending side left open: the answer must come whole, unprompted by end of input.
  char buffer[kMaxAnswerBytes];
  const StreamStatus got = stream.receive_some(buffer, sizeof buffer, Deadline::after(limit));
  if (got.kind == StreamStatus::Kind::timed_out)
    return failure(IpcFault::Silent, "no answer within " + limit_text(limit));
  if (got.kind == StreamStatus::Kind::os_error) {
    return failure(IpcFault::ReadFailed, std::string("read failed: ") + std::strerror(got.error));
  }
  const std::size_t n = got.bytes;  // none at end of input: an empty, invalid answer
  const std::string_view answer(buffer, static_cast<std::size_t>(n));
  if (const auto port = port_from_ipc_answer(answer)) return *port;
  return failure(IpcFault::InvalidAnswer, "answer not valid (" + std::to_string(n) + " bytes): \"" +
                                              escape_bytes(answer, kShownAnswerBytes) + "\"");
}

PortDiscovery discover_port(std::optional<std::uint16_t> flag_port, std::optional<std::string_view> qv_port_env,
                            std::string_view socket_path, std::chrono::milliseconds ipc_limit) {
  PortDiscovery found;
  if (flag_port) {
    found.port = *flag_port;
    found.notes.push_back("port " + std::to_string(*flag_port) + " from --port");
    return found;
  }
  found.notes.emplace_back("--port not given");
  if (!qv_port_env) {
    found.notes.emplace_back("QV_PORT not set");
  } else if (const auto port = parse_port_text(*qv_port_env)) {
    found.port = *port;
    found.notes.push_back("port " + std::to_string(*port) + " from QV_PORT");
    return found;
  } else {
    found.notes.push_back("QV_PORT rejected: \"" + escape_bytes(*qv_port_env, kShownAnswerBytes) + "\"");
  }
  const std::string where = "IPC socket \"" + escape_bytes(socket_path, socket_path.size()) + "\"";
  const IpcAnswer answer = ask_port_over_ipc(socket_path, ipc_limit);
  found.asked_socket = true;
  if (const auto* port = std::get_if<std::uint16_t>(&answer)) {
    found.port = *port;
    found.notes.push_back("port " + std::to_string(*port) + " from the " + where);
    return found;
  }
  const IpcFailure& failed = std::get<IpcFailure>(answer);
  found.notes.push_back(where + ": " + failed.detail);
  found.may_pass_later = failed.may_pass_later();
  return found;
}

}  // namespace qv
