#pragma once
// Finding the desktop application's HTTP port: --port, then QV_PORT, then the IPC socket.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.hpp"

namespace qv {

inline constexpr std::string_view kIpcSocketPath = "/tmp/Quorvanta-cli";
inline constexpr std::string_view kPortNotFoundMessage =
    "Could not detect Quorvanta port. Is Quorvanta running?";
// The exact request written to the IPC socket: no line break, no terminator.
inline constexpr std::string_view kIpcPortRequest = R"({"action":"getPort"})";

// Port text rule (QV_PORT, string answers): optional single '+', one or more ASCII digits,
// value at most 65535, leading zeros allowed. Anything else yields nothing.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

// Reads the `port` member of one IPC answer (the bytes of the single read).
std::optional<std::uint16_t> port_from_ipc_answer(std::string_view answer);

// Asks the desktop application over its Unix socket. Any failure yields nothing.
// Only a peer running as our effective user (or root) is believed.
std::optional<std::uint16_t> query_port_over_ipc(std::string_view socket_path = kIpcSocketPath);

// flag_port: the --port value; qv_port_env: QV_PORT's value when set.
Result<std::uint16_t> resolve_port(std::optional<std::uint16_t> flag_port,
                                   std::optional<std::string_view> qv_port_env,
                                   std::string_view socket_path = kIpcSocketPath);

}  // namespace qv
