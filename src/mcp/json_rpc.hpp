#pragma once
// JSON-RPC 2.0 as the protocol uses it: one message per line, requests and notifications in,
// results and errors out.
#include <string>
#include <string_view>
#include <variant>

#include "common/json_text.hpp"

namespace qv::mcp {

// The standard codes, and the protocol's own for a version it does not serve.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kUnsupportedProtocolVersion = -32022;

struct Message {
  enum class Kind { Request, Notification, Response };
  Kind kind = Kind::Request;
  Json id;  // Request: a string or an integer
  std::string method;
  Json params = Json::object();  // always an object (absent params read as empty); a Response's
                                 // `result` or `error` member
};

// What answers a line that is not a usable message; `id` is null when it could not be read.
struct RpcError {
  Json id;
  int code = kInvalidRequest;
  std::string message;
};

std::variant<Message, RpcError> parse_message(std::string_view line);

// Whole response lines, line feed included.
std::string result_line(const Json& id, const Json& result);
// The same line, the result used up on the way: a large answer is not held twice.
std::string result_line(const Json& id, Json&& result);
std::string error_line(const Json& id, int code, std::string_view message, const Json* data = nullptr);

}  // namespace qv::mcp
