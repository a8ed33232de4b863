#pragma once
// Secrets and names made from the system's random source: the bearer token made at start and
// the session ids, unguessable by whoever sees others.
#include <cstddef>
#include <optional>
#include <string>

namespace qv::mcp_http {

// `bytes` random bytes as lower-case hex (visible ASCII, as a session id must be); nothing when
// the random source gives none.
std::optional<std::string> random_hex(std::size_t bytes);

}  // namespace qv::mcp_http
