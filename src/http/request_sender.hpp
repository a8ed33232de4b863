#pragma once
// The one HTTP request of a run, to http://127.0.0.1:<port><path>.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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
  std::string text;

  static RequestOutcome response(std::string text) { return {false, std::move(text)}; }
  static RequestOutcome failure(std::string message) { return {true, std::move(message)}; }
};

// The prepared client. `limit` empty means no time limit (a --timeout too large for the clock).
struct HttpClient {
  std::optional<std::chrono::seconds> limit;
};

// Maps --timeout seconds to a client; never overflows.
HttpClient make_http_client(std::uint64_t timeout_seconds);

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
