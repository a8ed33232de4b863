#pragma once
// Finding the desktop application's HTTP port: --port, then QV_PORT, then the IPC socket.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

inline constexpr std::string_view kIpcSocketPath = "/tmp/Quorvanta-cli";
// The exact request written to the IPC socket: no line break, no terminator.
inline constexpr std::string_view kIpcPortRequest = R"({"action":"getPort"})";
// One limit for connecting and writing the request, a fresh one for reading the answer.
inline constexpr std::chrono::milliseconds kIpcLimit{2000};

// Port text rule (QV_PORT, string answers): optional single '+', one or more ASCII digits,
// value at most 65535, leading zeros allowed. Anything else yields nothing.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

// Reads the `port` member of one IPC answer (the bytes of the single read).
std::optional<std::uint16_t> port_from_ipc_answer(std::string_view answer);

// Why the IPC socket gave no port.
enum class IpcFault : std::uint8_t {
  BadPath,        // empty, too long for a socket address, or holding a NUL
  NoSocket,       // no such file
  Refused,        // a socket file nobody listens on
  Busy,           // a listener whose queue of pending connections is full
  ConnectFailed,  // any other connect failure
  Untrusted,      // the peer runs as another user
  Silent,         // a limit passed: no connection, the request not taken, or no answer
  SendFailed,
  ReadFailed,
  InvalidAnswer,
};

struct IpcFailure {
  IpcFault fault;
  std::string detail;  // one line for the debug trace; escaped, never raw peer bytes

  // True for what an application still starting up shows: no socket yet, or not answering yet.
  bool may_pass_later() const;
};

using IpcAnswer = std::variant<std::uint16_t, IpcFailure>;

// Asks the desktop application over its Unix socket: connect and write within `limit`, then
// one read within a fresh `limit`. Only a peer running as our effective user (or root) is believed.
IpcAnswer ask_port_over_ipc(std::string_view socket_path, std::chrono::milliseconds limit = kIpcLimit);

// The port and how it was found: one note per source asked, in order, saying why it was
// passed over or that it gave the port.
struct PortDiscovery {
  std::optional<std::uint16_t> port;
  std::vector<std::string> notes;
  bool may_pass_later = false;  // no port, but the socket's failure may pass once the application is up
  bool asked_socket = false;    // the IPC socket was asked
};

// flag_port: the --port value; qv_port_env: QV_PORT's value when set. `ipc_limit` is each of the
// socket's two limits (shorter at the end of a --wait).
PortDiscovery discover_port(std::optional<std::uint16_t> flag_port, std::optional<std::string_view> qv_port_env,
                            std::string_view socket_path = kIpcSocketPath,
                            std::chrono::milliseconds ipc_limit = kIpcLimit);

}  // namespace qv
