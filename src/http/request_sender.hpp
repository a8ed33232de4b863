#pragma once
// The one HTTP request of a run, to http://127.0.0.1:<port><path>.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_buffer.hpp"

namespace qv {

// What the dispatcher hands on: method as stored in the route, path, optional body text.
struct RequestPlan {
  std::string method;
  std::string path;
  std::optional<std::string> body;
};

// Either the response text (decoded, any HTTP status) or a failure message.
struct RequestOutcome {
  bool failed = false;
  ByteBuffer text;  // an answer of any size is held here once, as it was read
  unsigned status = 0;  // the answer's HTTP status, when one arrived
  std::string reason;   // its reason phrase, decoded and free of control characters
  bool refused = false; // the connection was refused: not a byte was sent, trying again is safe

  static RequestOutcome response(ByteBuffer text) { return {false, std::move(text)}; }
  static RequestOutcome response(std::string_view text) { return {false, ByteBuffer(text)}; }
  static RequestOutcome failure(std::string_view message) { return {true, ByteBuffer(message)}; }
};

// The prepared client. `limit` empty means no time limit (a --timeout too large for the clock).
struct HttpClient {
  std::optional<std::chrono::seconds> limit;
  // Gets one line per step of the exchange when set (the request head with the key redacted,
  // phase times, the answer's status line and sizes); never the key.
  std::function<void(std::string_view)> trace = {};
  // When set, connecting alone must end within this (shorter than `limit`: the time left of a
  // --wait); the request, once connected, keeps `limit`.
  std::optional<std::chrono::milliseconds> connect_limit = {};
};

// Maps --timeout seconds to a client; never overflows.
HttpClient make_http_client(std::uint64_t timeout_seconds);

// What stands in for the key wherever a request is shown.
inline constexpr std::string_view kRedactedKey = "<redacted>";

// The exact bytes send_request would write for this plan (request line, headers, blank line,
// body), with the key shown as kRedactedKey, and `port_text` after "127.0.0.1:" in Host.
// A request that would fail before connecting gives the same failure as send_request.
RequestOutcome render_request(std::string_view port_text, const RequestPlan& plan,
                              const std::optional<std::string>& api_key);

// Sends the plan. Never prints. `api_key` empty or absent: no Authorization header.
RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const RequestPlan& plan,
                            const std::optional<std::string>& api_key);

// The same exchange on a stream the caller has already connected (one end of a socketpair, say),
// for tests and fuzz targets that play the server without TCP. The request is checked, written
// and its reply read and decoded by the code send_request runs, with the same outcomes and
// failure texts; only the connect is left out. `port` only names the Host header and the URL.
// `limit` is the time for sending + the reply head, then afresh for the body; empty: none.
// The descriptor is made non-blocking and left open.
RequestOutcome send_request_on_stream(int fd, std::optional<std::chrono::milliseconds> limit,
                                      std::uint16_t port, const RequestPlan& plan,
                                      const std::optional<std::string>& api_key);

}  // namespace qv
