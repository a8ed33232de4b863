#pragma once
// The HTTP server under the MCP endpoint: one path, and everything that is refused before a
// handler sees a request (a foreign Host or Origin, a missing token, oversized or slow heads,
// too many connections). The handler gets a whole request and answers it once, with a whole
// response or an event stream, from any thread. Only http_front.cpp sees the networking library.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mcp_http/access_policy.hpp"

namespace qv::mcp_http {

struct Limits {
  std::size_t max_body = 16u << 20;
  std::size_t max_head = 64u << 10;
  std::chrono::milliseconds head_deadline{10'000};  // from a connection's (or its next request's) start
  std::chrono::milliseconds body_deadline{30'000};
  // A reply or event the client does not read: the connection is dropped. No worker waits on it.
  std::chrono::milliseconds write_deadline{30'000};
  std::size_t max_stream_backlog = 4u << 20;  // unsent event bytes before the client is given up
  std::size_t max_connections = 64;
  std::size_t io_threads = 2;
};

struct Header {
  std::string name;  // lower case
  std::string value;
};
using Headers = std::vector<Header>;

struct Request {
  std::string method;
  std::string target;
  Headers headers;  // names in lower case
  std::string body;
  // The value of a header that occurs once; none when it is absent or repeated.
  std::optional<std::string_view> header(std::string_view lower_name) const;
};

struct Response {
  unsigned status = 200;
  Headers headers;
  std::string body;
};

// One request's answer. Exactly one of respond or open_stream takes effect; later calls are
// ignored. Every method may be called from any thread, and none blocks.
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual void respond(Response response) = 0;
  virtual void open_stream(Headers extra) = 0;  // 200, text/event-stream
  // One event's data (lines become data: lines). False once the client has gone.
  virtual bool send_event(std::string_view data) = 0;
  virtual void finish_stream() = 0;
  virtual bool client_gone() const = 0;
  // Called once, on a server thread, when the client closes before the answer is complete; at
  // once if that has already happened.
  virtual void on_client_gone(std::function<void()> callback) = 0;
};

// Runs on a server thread: it must hand anything slow to other threads and return.
using Handler = std::function<void(Request, std::shared_ptr<Exchange>)>;

struct Config {
  std::string bind_address = "127.0.0.1";  // IPv6 without brackets
  unsigned short port = 0;                 // 0: a free one
  std::string path = "/mcp";
  AccessPolicy access;
  Limits limits;
};

// Counts for tests and benchmarks.
struct Stats {
  std::size_t open_connections = 0;
  std::size_t refused_busy = 0;
  std::size_t head_timeouts = 0;
};

// Why serving could not start.
struct BindFailure {
  std::string address;
  unsigned short port = 0;
  int error = 0;  // errno's value
};

class HttpFront {
 public:
  // Binds and starts serving; the handler is called for each request that passed every check.
  static std::variant<std::unique_ptr<HttpFront>, BindFailure> start(Config config, Handler handler);
  ~HttpFront();  // stop()
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  unsigned short port() const;
  Stats stats() const;
  // Closes every connection and returns once no server thread runs any more; an Exchange kept
  // past it answers nothing.
  void stop();

  class Impl;
  explicit HttpFront(std::shared_ptr<Impl> impl);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace qv::mcp_http
