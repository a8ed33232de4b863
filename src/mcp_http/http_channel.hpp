#pragma once
// One POST's answer as the protocol layer's channel: the reply alone goes out as one JSON body;
// anything sent before it (a question to the person) turns the answer into an event stream on
// which the reply comes last. A message with no reply is answered 202.
#include <memory>
#include <mutex>
#include <string_view>

#include "mcp/channel.hpp"
#include "mcp_http/http_front.hpp"

namespace qv::mcp_http {

// Which rules a reply's HTTP status follows.
enum class Era {
  handshake,  // revisions with `initialize`: a JSON-RPC error is still a 200 answer
  stateless,  // each error code has its status (404 for a method not served, 400 for a bad request)
};

// The status a stateless reply goes out with: from the error code when the line is an error.
unsigned stateless_status(std::string_view line);

class HttpChannel final : public mcp::Channel {
 public:
  // `extra`: headers of the answer, such as the session id an `initialize` was given.
  HttpChannel(std::shared_ptr<Exchange> exchange, Era era, Headers extra = {})
      : exchange_(std::move(exchange)), era_(era), extra_(std::move(extra)) {}

  bool send(std::string_view line) override;
  void reply(std::string_view line) override;
  void no_reply() override;

 private:
  std::mutex mutex_;
  std::shared_ptr<Exchange> exchange_;
  Era era_;
  Headers extra_;
  bool streaming_ = false;
  bool ended_ = false;
};

}  // namespace qv::mcp_http
