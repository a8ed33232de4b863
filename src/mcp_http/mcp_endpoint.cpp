#include "mcp_http/mcp_endpoint.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "mcp/json_rpc.hpp"
#include "mcp/revisions.hpp"
#include "mcp_http/http_channel.hpp"
#include "mcp_http/stateless_headers.hpp"

namespace qv::mcp_http {

namespace {

// The code other servers of this transport answer an unknown session with.
constexpr int kSessionNotFound = -32001;

void respond_error(Exchange& exchange, unsigned status, const Json& id, int code, std::string_view words,
                   const Json* data = nullptr) {
  std::string body = mcp::error_line(id, code, words, data);
  if (!body.empty() && body.back() == '\n') body.pop_back();
  exchange.respond(Response{status, {{"Content-Type", "application/json"}}, std::move(body)});
}

bool is_handshake_version(std::string_view version) {
  return std::find(mcp::kLegacyVersions.begin(), mcp::kLegacyVersions.end(), version) != mcp::kLegacyVersions.end();
}

// A request whose answer the client may walk away from: its call is then given up at once.
void cancel_when_gone(Exchange& exchange, mcp::Dispatcher& dispatcher, const mcp::ClientSessionPtr& session,
                      const mcp::Message& message) {
  if (message.kind != mcp::Message::Kind::Request || message.method != "tools/call") return;
  exchange.on_client_gone([&dispatcher, session, id = message.id] { dispatcher.cancel(*session, id); });
}

}  // namespace

void McpEndpoint::handle(Request request, std::shared_ptr<Exchange> exchange) {
  if (request.method == "POST") return handle_post(request, exchange);
  if (request.method == "DELETE") return handle_delete(request, exchange);
  // No stream is offered outside a POST: every message goes on the stream of its request.
  exchange->respond(Response{405, {{"Allow", "POST, DELETE"}}, {}});
}

void McpEndpoint::handle_post(Request& request, const std::shared_ptr<Exchange>& exchange) {
  auto parsed = mcp::parse_message(request.body);
  if (const mcp::RpcError* error = std::get_if<mcp::RpcError>(&parsed)) {
    return respond_error(*exchange, 400, error->id, error->code, error->message);
  }
  mcp::Message& message = std::get<mcp::Message>(parsed);

  if (is_stateless_request(request, message)) {
    // Every request stands alone: a session of its own, which ends with it. A session id is ignored.
    if (std::optional<HeaderRefusal> refused = check_stateless_headers(request, message)) {
      return respond_error(*exchange, 400, message.id, refused->code, refused->message);
    }
    // The handshake is no method of this revision, whatever the protocol layer makes of it.
    if (message.kind == mcp::Message::Kind::Request && message.method == "initialize") {
      return respond_error(*exchange, 404, message.id, mcp::kMethodNotFound, "Method not found: initialize");
    }
    auto session = std::make_shared<mcp::ClientSession>();
    cancel_when_gone(*exchange, dispatcher_, session, message);
    dispatcher_.handle(std::move(message), session, std::make_shared<HttpChannel>(exchange, Era::stateless));
    return;
  }

  if (const std::optional<std::string_view> version = request.header("mcp-protocol-version");
      version && !is_handshake_version(trimmed(*version))) {
    return respond_error(*exchange, 400, message.id, mcp::kInvalidRequest,
                         "Bad Request: unsupported MCP-Protocol-Version");
  }
  const auto now = SessionStore::Clock::now();
  if (message.kind == mcp::Message::Kind::Request && message.method == "initialize") {
    std::optional<SessionStore::Opened> opened = sessions_.open(now);
    if (!opened) {
      return respond_error(*exchange, 500, message.id, mcp::kInternalError,
                           "Internal error: the system's random source gave no session id");
    }
    for (const mcp::ClientSessionPtr& ended : opened->ended) dispatcher_.end_session(*ended);
    dispatcher_.handle(
        std::move(message), opened->session,
        std::make_shared<HttpChannel>(exchange, Era::handshake, Headers{{"Mcp-Session-Id", std::move(opened->id)}}));
    return;
  }
  const std::optional<std::string_view> id = request.header("mcp-session-id");
  if (!id) {
    return respond_error(*exchange, 400, message.id, mcp::kInvalidRequest,
                         "Bad Request: Mcp-Session-Id header is required");
  }
  mcp::ClientSessionPtr session = sessions_.find(trimmed(*id), now);
  if (!session) return respond_error(*exchange, 404, message.id, kSessionNotFound, "Session not found");
  cancel_when_gone(*exchange, dispatcher_, session, message);
  dispatcher_.handle(std::move(message), session, std::make_shared<HttpChannel>(exchange, Era::handshake));
}

void McpEndpoint::handle_delete(const Request& request, const std::shared_ptr<Exchange>& exchange) {
  const std::optional<std::string_view> id = request.header("mcp-session-id");
  const std::optional<std::string_view> version = request.header("mcp-protocol-version");
  const bool stateless = version && mcp::is_stateless_version(Json(std::string(trimmed(*version))));
  // The stateless revision has no session to end, and neither has a client that never began one.
  if (!id || stateless) return exchange->respond(Response{405, {{"Allow", "POST"}}, {}});
  mcp::ClientSessionPtr session = sessions_.close(trimmed(*id));
  if (!session) return respond_error(*exchange, 404, nullptr, kSessionNotFound, "Session not found");
  dispatcher_.end_session(*session);
  exchange->respond(Response{204, {}, {}});
}

}  // namespace qv::mcp_http
