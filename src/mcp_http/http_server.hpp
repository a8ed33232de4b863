#pragma once
// qv-mcp over Streamable HTTP: the protocol layer's dispatcher behind the endpoint, on the
// address the command line named, with the access rules that address allows.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/debug_trace.hpp"
#include "engine/session.hpp"
#include "engine/world.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/server_settings.hpp"
#include "mcp_http/http_front.hpp"
#include "mcp_http/mcp_endpoint.hpp"
#include "mcp_http/session_store.hpp"

namespace qv::mcp_http {

// Where and for whom to serve, as the command line gave it.
struct HttpEndpoint {
  std::string host = "127.0.0.1";  // an address literal, IPv6 without brackets
  unsigned short port = 0;
  std::vector<std::string> allowed_hosts;
  std::vector<std::string> allowed_origins;
  bool no_token = false;
};

// Why the server did not start.
struct StartFailure {
  enum class Kind {
    no_token_off_loopback,      // --no-token on an address other machines reach
    token_needed_off_loopback,  // such an address without QV_MCP_TOKEN
    empty_token,                // QV_MCP_TOKEN set, but to nothing
    no_random,                  // the random source gave no token or seal key
    cannot_bind,                // the address cannot be served (`error`: errno's value)
  };
  Kind kind;
  std::string host;
  unsigned short port = 0;
  int error = 0;
};

// How the bearer check was settled at start.
enum class TokenSource { environment, made_here, none };

class HttpServer {
 public:
  // Binds and serves until destroyed. The world must outlive the server.
  static std::variant<std::unique_ptr<HttpServer>, StartFailure> start(const World& world,
                                                                       const mcp::ServerSettings& settings,
                                                                       const HttpEndpoint& endpoint,
                                                                       const Limits& limits = {});
  // Closes every connection, ends every session (their calls cancelled), and waits for the workers.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  unsigned short port() const { return front_->port(); }
  Stats stats() const { return front_->stats(); }
  TokenSource token_source() const { return token_source_; }
  // The token made here, to be shown once to the person who started the server; empty otherwise.
  const std::string& made_token() const { return made_token_; }
  const DebugTrace& trace() const { return trace_; }

  HttpServer(const World& world, const mcp::ServerSettings& settings, std::string seal_key);

 private:
  DebugTrace trace_;
  Session session_;
  mcp::Dispatcher dispatcher_;
  SessionStore sessions_;
  McpEndpoint endpoint_{dispatcher_, sessions_};
  TokenSource token_source_ = TokenSource::none;
  std::string made_token_;
  std::unique_ptr<HttpFront> front_;  // last: it stops first
};

// The address as a URL shows it: an IPv6 one in brackets.
std::string url_host(std::string_view host);

// The whole HTTP run: start, the serving line and the token on stderr, then serving until
// SIGINT or SIGTERM, after which the process ends by that signal. A start failure is worded on
// stderr with exit status 2.
int serve_http(const World& world, const mcp::ServerSettings& settings, const HttpEndpoint& endpoint);

}  // namespace qv::mcp_http
