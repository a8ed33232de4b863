#pragma once
// The one HTTP request of a run, to http://127.0.0.1:<port><path>.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/byte_buffer.hpp"
#include "http/request_failure.hpp"
#include "net/stream.hpp"

namespace qv {

// What planning a command gives: the method as stored in the route, the path, the body text.
struct RequestPlan {
  std::string method;
  std::string path;
  std::optional<std::string> body;
};

// Either the response text (decoded, any HTTP status) or why none came.
struct [[nodiscard]] RequestOutcome {
  ByteBuffer text;                      // the answer of any size, held once as it was read
  unsigned status = 0;                  // the answer's HTTP status
  std::string reason;                   // its reason phrase, decoded, control characters escaped as \xHH
  std::optional<RequestFailure> error;  // set when no answer came: why

  bool failed() const { return error.has_value(); }
  bool refused() const { return error && error->refused(); }

  static RequestOutcome response(ByteBuffer text) { return {std::move(text)}; }
  static RequestOutcome response(std::string_view text) { return {ByteBuffer(text)}; }
  static RequestOutcome failure(RequestFailure failure) {
    RequestOutcome out;
    out.error = std::move(failure);
    return out;
  }
};

// The prepared client. `limit` empty means no time limit (a --timeout too large for the clock).
struct HttpClient {
  std::optional<std::chrono::milliseconds> limit;
  // Gets one line per step of the exchange when set (the request head with the key redacted,
  // phase times, the answer's status line and sizes); never the key.
  std::function<void(std::string_view)> trace = {};
  // When set, connecting alone must end within this (shorter than `limit`: the time left of a
  // --wait); the request, once connected, keeps `limit`.
  std::optional<std::chrono::milliseconds> connect_limit = {};
  // A descriptor that turns readable when the caller abandons the request (-1: never): the
  // exchange then ends at once and its connection is closed.
  int stop_fd = -1;
};

// Maps --timeout seconds to a client; never overflows.
HttpClient make_http_client(std::uint64_t timeout_seconds);

// What stands in for the key wherever a request is shown.
inline constexpr std::string_view kRedactedKey = "<redacted>";

// The request as it goes on the wire, built once from the plan and the key: request line, headers,
// blank line, body. The head is its own text; the body is a view of the plan's body, not a copy,
// so the plan must outlive the request. Shown anywhere (the trace, a dry run), the key reads
// kRedactedKey.
class Request {
 public:
  const std::string& url() const { return url_; }    // what failures name
  const std::string& head() const { return head_; }  // up to and including the blank line
  std::string_view body() const { return body_; }
  // The head with the key redacted.
  std::string shown_head() const;

 private:
  friend std::variant<Request, RequestFailure> build_request(std::string_view, const RequestPlan&,
                                                             const std::optional<std::string>&);
  std::string url_;
  std::string head_;
  std::string_view body_;
  std::size_t key_at_ = 0;  // where the key stands in the head; key_size_ 0: no key
  std::size_t key_size_ = 0;
};

// Checks the plan and builds its request, `port_text` after "127.0.0.1:" in Host and the URL;
// a failure when nothing may be sent (a method the client cannot send, a key that cannot be
// carried). `api_key` empty or absent: no Authorization header.
[[nodiscard]] std::variant<Request, RequestFailure> build_request(std::string_view port_text, const RequestPlan& plan,
                                                                  const std::optional<std::string>& api_key);
// The request would view a plan about to end.
std::variant<Request, RequestFailure> build_request(std::string_view, RequestPlan&&,
                                                    const std::optional<std::string>&) = delete;

// How the exchange reaches the server: `stream` connected within the deadline, or why not.
using Connect = std::function<StreamStatus(Stream& stream, const Deadline& deadline)>;

// Sends a built request and reads the answer. Never prints. The stream is a TCP connection to
// 127.0.0.1:port unless `connect` makes it otherwise.
RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const Request& request,
                            const Connect& connect = {});

}  // namespace qv
