#pragma once
// The two eras of the protocol this server speaks. Legacy revisions open with an `initialize`
// handshake that fixes the version for the process; the stateless revision carries the version
// (and the client's capabilities) in every request's `_meta` and marks every result with its
// type. A request is served in the era its own shape names.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_text.hpp"

namespace qv::mcp {

inline constexpr std::string_view kServerName = "qv-mcp";

// Newest first. An `initialize` naming none of these is answered with the first.
inline constexpr std::array<std::string_view, 4> kLegacyVersions = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                                    "2024-11-05"};
inline constexpr std::array<std::string_view, 1> kStatelessVersions = {"2026-07-28"};

inline constexpr std::string_view kMetaProtocolVersion = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kMetaServerInfo = "io.modelcontextprotocol/serverInfo";
inline constexpr std::string_view kMetaClientCapabilities = "io.modelcontextprotocol/clientCapabilities";

// How long a client may keep the tool list and the discovery result: they never change while
// the process runs.
inline constexpr unsigned kListTtlMs = 3'600'000;

// The version a request names in its `_meta`, when it names one (any JSON value: a wrong type
// is an unsupported version too).
std::optional<Json> requested_stateless_version(const Json& params);

bool is_stateless_version(const Json& version);

// The client's capabilities in a stateless request's `_meta`, any JSON value; nothing when absent.
const Json* client_capabilities(const Json& params);

// A stateless request must carry the client's capabilities (an object, empty when it has none)
// in its `_meta`: without them the request is malformed.
bool carries_client_capabilities(const Json& params);

// Methods the stateless revision dropped (the handshake's ping): a request in that revision
// naming one is answered as an unknown method.
bool removed_in_stateless(std::string_view method);

// ["2026-07-28", ...]: the stateless versions, as discovery and the unsupported-version error list them.
Json stateless_versions();

// The version an `initialize` settles on.
std::string negotiate_legacy_version(const Json& requested);

// {"name":"qv-mcp","version":...}
Json server_info();

// The error data of an unsupported version: what is supported, what was asked for.
Json unsupported_version_data(const Json& requested);

// A stateless result: resultType ("complete" unless it says otherwise) and the server's identity
// in `_meta`; `cacheable` adds the freshness fields of lists and discovery.
void mark_stateless_result(Json& result, bool cacheable);

}  // namespace qv::mcp
