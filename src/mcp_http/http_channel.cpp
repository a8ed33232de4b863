#include "mcp_http/http_channel.hpp"

#include <string>

#include "common/json_text.hpp"
#include "mcp/json_rpc.hpp"
#include "mcp_http/stateless_headers.hpp"

namespace qv::mcp_http {

namespace {

// The line feed ends a line over stdio; an event or a body carries the message alone.
std::string_view without_line_feed(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// A feature the request needs and its declared capabilities lack.
constexpr int kMissingClientCapability = -32021;

// Errors are short; a result is never read again just to learn it is none.
constexpr std::size_t kLongestErrorLine = 64 * 1024;

}  // namespace

unsigned stateless_status(std::string_view line) {
  if (line.size() > kLongestErrorLine || line.find("\"error\"") == std::string_view::npos) return 200;
  const Json message = Json::parse(line, nullptr, false);
  if (!message.is_object() || !message.contains("error") || message.contains("result")) return 200;
  const Json& code = message["error"]["code"];
  if (!code.is_number_integer()) return 200;
  switch (code.get<int>()) {
    case mcp::kMethodNotFound: return 404;
    case mcp::kParseError:
    case mcp::kInvalidRequest:
    case mcp::kInvalidParams:
    case mcp::kUnsupportedProtocolVersion:
    case kHeaderMismatch:
    case kMissingClientCapability: return 400;
    case mcp::kInternalError: return 500;
    default: return 200;
  }
}

bool HttpChannel::send(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (ended_) return false;
  if (!streaming_) {
    exchange_->open_stream(std::move(extra_));
    streaming_ = true;
  }
  return exchange_->send_event(without_line_feed(line));
}

void HttpChannel::reply(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  if (streaming_) {
    exchange_->send_event(without_line_feed(line));
    exchange_->finish_stream();
    return;
  }
  Headers headers = std::move(extra_);
  headers.push_back({"Content-Type", "application/json"});
  const unsigned status = era_ == Era::stateless ? stateless_status(line) : 200;
  exchange_->respond(Response{status, std::move(headers), std::string(without_line_feed(line))});
}

void HttpChannel::no_reply() {
  const std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  if (streaming_) {
    exchange_->finish_stream();  // a call given up: its stream ends with nothing more
  } else {
    exchange_->respond(Response{202, std::move(extra_), {}});
  }
}

}  // namespace qv::mcp_http
