#pragma once
// The MCP endpoint over HTTP: which era a POST belongs to, its session or its headers checked,
// then the message handed to the protocol layer with a channel that is the POST's own answer.
// GET offers no stream; DELETE ends a session of the handshake revisions.
#include <memory>

#include "mcp/dispatcher.hpp"
#include "mcp_http/http_front.hpp"
#include "mcp_http/session_store.hpp"

namespace qv::mcp_http {

class McpEndpoint {
 public:
  // Both must outlive every request handed in.
  McpEndpoint(mcp::Dispatcher& dispatcher, SessionStore& sessions) : dispatcher_(dispatcher), sessions_(sessions) {}

  // On a server thread: it never blocks (tool calls go to the dispatcher's workers).
  void handle(Request request, std::shared_ptr<Exchange> exchange);

 private:
  void handle_post(Request& request, const std::shared_ptr<Exchange>& exchange);
  void handle_delete(const Request& request, const std::shared_ptr<Exchange>& exchange);

  mcp::Dispatcher& dispatcher_;
  SessionStore& sessions_;
};

}  // namespace qv::mcp_http
