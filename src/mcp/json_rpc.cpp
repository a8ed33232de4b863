/*
 * Turns one line of text into a message or a ready error, and results or errors back into lines.
 * parse_message works from the outside in: JSON, object, version, method, id, params. The first
 * failed test decides the error. The writers assemble the outer object as text around values
 * already serialized, and end it with the line feed that parts messages.
 */
#include "mcp/json_rpc.hpp"

#include <utility>

#include "common/json_text.hpp"

namespace qv::mcp {

namespace {

// Fractions and null are refused: 7 and "7" are usable, 1.5 is not.
bool usable_id(const Json& id) { return id.is_string() || id.is_number_integer(); }

// The result is written in place rather than copied into a response object: it may be large.
std::string result_line_around(const Json& id, std::string result_text) {
  // `result_text` must already be JSON on a single line, since a raw line feed inside it would
  // split the message in two.
  return R"({"id":)" + write_json(id) + R"(,"jsonrpc":"2.0","result":)" + std::move(result_text) + "}\n";
}

}  // namespace

std::variant<Message, RpcError> parse_message(std::string_view line) {
  Json value;
  try {
    value = Json::parse(line.begin(), line.end());
  } catch (const Json::exception&) {
    return RpcError{nullptr, kParseError, "Parse error"};
  }
  if (!value.is_object()) return RpcError{nullptr, kInvalidRequest, "Invalid Request: not a JSON-RPC object"};

  const auto id_it = value.find("id");
  const bool has_id = id_it != value.end();
  // Read before the other checks so that their errors can name the request. An unusable id becomes
  // null here, while `has_id` still remembers that one was present.
  const Json id = has_id && usable_id(*id_it) ? *id_it : Json(nullptr);
  const auto version = value.find("jsonrpc");
  if (version == value.end() || *version != "2.0") {
    return RpcError{id, kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\""};
  }
  const auto method = value.find("method");
  if (method == value.end()) {
    // A response from the client, to be matched with a question the server asked.
    if (has_id && (value.contains("result") || value.contains("error"))) {
      Json outcome = Json::object();
      if (const auto result = value.find("result"); result != value.end()) outcome["result"] = std::move(*result);
      if (const auto error = value.find("error"); error != value.end()) outcome["error"] = std::move(*error);
      return Message{Message::Kind::Response, id, {}, std::move(outcome)};
    }
    return RpcError{id, kInvalidRequest, "Invalid Request: no method"};
  }
  if (!method->is_string()) return RpcError{id, kInvalidRequest, "Invalid Request: method must be a string"};
  // An id that is present but unusable must not turn a request into a notification: {"id": null,
  // "method": "x"} is refused here, while the same message with no id at all is a notification.
  if (has_id && !usable_id(*id_it)) {
    return RpcError{nullptr, kInvalidRequest, "Invalid Request: id must be a string or an integer"};
  }

  Message message;
  message.kind = has_id ? Message::Kind::Request : Message::Kind::Notification;
  message.id = id;
  message.method = method->get<std::string>();
  if (const auto params = value.find("params"); params != value.end()) {
    if (!params->is_object()) return RpcError{id, kInvalidParams, "Invalid params: params must be an object"};
    message.params = std::move(*params);
  }
  return message;
}

std::string result_line(const Json& id, const Json& result) { return result_line_around(id, write_json(result)); }

// Chosen for temporaries and moved values; the caller must not count on the contents of `result`
// afterwards.
std::string result_line(const Json& id, Json&& result) {
  return result_line_around(id, write_json_consuming(std::move(result)));
}

// `data` is left out altogether when null. With a null id and code -32700 the line is
// {"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"}.
std::string error_line(const Json& id, int code, std::string_view message, const Json* data) {
  Json error = {{"code", code}, {"message", std::string(message)}};
  if (data != nullptr) error["data"] = *data;
  return R"({"error":)" + write_json(error) + R"(,"id":)" + write_json(id) + R"(,"jsonrpc":"2.0"})" + "\n";
}

}  // namespace qv::mcp
