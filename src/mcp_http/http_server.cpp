/*
 * Decides whether the server may start on the requested address and with which bearer token, then
 * puts it together. The token is settled first, then the seal key, and only after that is the
 * HttpServer built and the front bound, so a refused configuration opens no socket. Requests go
 * from the front through the endpoint to one dispatcher, and all clients share its one Session.
 */
#include "mcp_http/http_server.hpp"

#include <utility>

#include "mcp/revisions.hpp"
#include "mcp_http/access_policy.hpp"
#include "mcp_http/random_text.hpp"

namespace qv::mcp_http {

namespace {

// 32 random bytes, as 64 hex digits: a header every client can carry.
constexpr std::size_t kTokenBytes = 32;

}  // namespace

std::string url_host(std::string_view host) {
  std::string out(host);
  if (host.find(':') != std::string_view::npos) {
    out.insert(out.begin(), '[');
    out.push_back(']');
  }
  return out;
}

HttpServer::HttpServer(const World& world, const mcp::ServerSettings& settings, std::string seal_key)
    : trace_(DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd)),
      // The application may restart on another port while the server runs.
      session_(world, trace_, SessionOptions{.rediscover_after_refusal = true}),
      dispatcher_(session_, settings.gating, settings.given, mcp::result_rules(settings, world), std::move(seal_key)) {}

HttpServer::~HttpServer() {
  // The front stops before the store is emptied, so that no request opens a session after
  // take_all. front_ is still null when binding failed, because the server object is built before
  // the bind.
  if (front_) front_->stop();
  for (const mcp::ClientSessionPtr& session : sessions_.take_all()) dispatcher_.end_session(*session);
}

std::variant<std::unique_ptr<HttpServer>, StartFailure> HttpServer::start(const World& world,
                                                                          const mcp::ServerSettings& settings,
                                                                          const HttpEndpoint& endpoint,
                                                                          const Limits& limits) {
  auto fail = [&](StartFailure::Kind kind, int error = 0) {
    return StartFailure{kind, endpoint.host, endpoint.port, error};
  };
  const bool loopback = is_loopback_address(endpoint.host);
  const std::optional<std::string_view> given_token = world.env("QV_MCP_TOKEN");
  Config config;
  config.bind_address = endpoint.host;
  config.port = endpoint.port;
  config.access.allowed_hosts = endpoint.allowed_hosts;
  config.access.allowed_origins = endpoint.allowed_origins;
  config.limits = limits;
  TokenSource source = TokenSource::none;
  std::string made;
  // This choice comes before the environment: with no_token set, QV_MCP_TOKEN is not used even
  // when it has a value.
  if (endpoint.no_token) {
    if (!loopback) return fail(StartFailure::Kind::no_token_off_loopback);
  } else if (given_token) {
    // Empty is an error rather than the same as unset, which would quietly replace the caller's
    // setting with a made token.
    if (given_token->empty()) return fail(StartFailure::Kind::empty_token);
    config.access.token = std::string(*given_token);
    source = TokenSource::environment;
  } else {
    // A token made here is shown on stderr: fine for the person at this machine, not for a
    // server that others reach, whose clients need a token fixed in advance.
    if (!loopback) return fail(StartFailure::Kind::token_needed_off_loopback);
    std::optional<std::string> token = random_hex(kTokenBytes);
    if (!token) return fail(StartFailure::Kind::no_random);
    config.access.token = *token;
    made = std::move(*token);
    source = TokenSource::made_here;
  }
  std::optional<std::string> seal_key = mcp::seal_key_for(settings);
  if (!seal_key) return fail(StartFailure::Kind::no_random);

  auto server = std::make_unique<HttpServer>(world, settings, std::move(*seal_key));
  server->token_source_ = source;
  server->made_token_ = std::move(made);
  // The pointer stays good after the return: moving the unique_ptr does not move the server it
  // owns.
  McpEndpoint* handler = &server->endpoint_;
  auto front = HttpFront::start(std::move(config), [handler](Request request, std::shared_ptr<Exchange> exchange) {
    handler->handle(std::move(request), std::move(exchange));
  });
  if (const BindFailure* failed = std::get_if<BindFailure>(&front)) {
    return fail(StartFailure::Kind::cannot_bind, failed->error);
  }
  // port() and stats() dereference front_, so the server is handed out only once this is set.
  server->front_ = std::move(std::get<std::unique_ptr<HttpFront>>(front));
  return server;
}

}  // namespace qv::mcp_http
