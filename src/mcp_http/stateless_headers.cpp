/*
 * Tells stateless requests from handshake ones, and checks that the headers of a stateless request
 * repeat its body. The check compares the version, then the method, then for some methods a name,
 * and returns the first disagreement it meets. Header values are trimmed before they are compared,
 * and the name is also decoded when it comes in base64 form.
 */
#include "mcp_http/stateless_headers.hpp"

#include <array>
#include <string_view>

#include "mcp/revisions.hpp"

namespace qv::mcp_http {

namespace {

// The body member that Mcp-Name repeats, for the methods that have one.
const char* named_member(std::string_view method) {
  if (method == "tools/call" || method == "prompts/get") return "name";
  if (method == "resources/read") return "uri";
  return nullptr;
}

// Gives -1 for any character outside the alphabet, '=' included, so padding has to be stripped
// before decoding.
int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

HeaderRefusal mismatch(std::string words) { return HeaderRefusal{kHeaderMismatch, "Header mismatch: " + words}; }

}  // namespace

std::string_view trimmed(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

std::optional<std::string> decoded_header_value(std::string_view value) {
  constexpr std::string_view open = "=?base64?", close = "?=";
  // The length test keeps the two markers from sharing a character: "=?base64?=" starts and ends
  // correctly but has 10 characters where 11 are needed, so it is returned as plain text.
  if (value.size() < open.size() + close.size() || !value.starts_with(open) || !value.ends_with(close)) {
    return std::string(value);
  }
  value = value.substr(open.size(), value.size() - open.size() - close.size());
  while (!value.empty() && value.back() == '=') value.remove_suffix(1);
  std::string out;
  unsigned bits = 0, held = 0;
  for (const char c : value) {
    const int digit = base64_digit(c);
    if (digit < 0) return std::nullopt;
    // Each digit adds 6 bits, and a byte is taken whenever 8 are held. For "TWE", the digits 19
    // and 22 make 1238 with 12 bits held; shifted right by 4 that is 77, 'M'. The 4 bits left and
    // the digit 4 then give 97, 'a'. Used bits may run off the top, since the mask keeps only the
    // wanted byte.
    bits = (bits << 6) | static_cast<unsigned>(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xff);
    }
  }
  return out;
}

bool is_stateless_request(const Request& request, const mcp::Message& message) {
  if (message.kind != mcp::Message::Kind::Response && message.method == "server/discover") return true;
  if (message.kind != mcp::Message::Kind::Response && mcp::requested_stateless_version(message.params)) return true;
  // For a Response the body is not consulted, so only this header can mark it as stateless.
  const std::optional<std::string_view> version = request.header("mcp-protocol-version");
  return version && mcp::is_stateless_version(Json(std::string(trimmed(*version))));
}

std::optional<HeaderRefusal> check_stateless_headers(const Request& request, const mcp::Message& message) {
  // A response has no method to repeat, so no header is required of it.
  if (message.kind == mcp::Message::Kind::Response) return std::nullopt;
  const std::optional<std::string_view> header_version = request.header("mcp-protocol-version");
  if (!header_version) return mismatch("MCP-Protocol-Version is missing");
  const std::string_view version = trimmed(*header_version);
  const std::optional<Json> body_version = mcp::requested_stateless_version(message.params);
  if (!body_version) {
    // Discovery is how a client learns the versions; every other request must name its own.
    if (message.method != "server/discover") {
      return HeaderRefusal{mcp::kInvalidParams,
                           "Invalid params: _meta lacks " + std::string(mcp::kMetaProtocolVersion)};
    }
  } else if (!body_version->is_string() || body_version->get_ref<const std::string&>() != version) {
    return mismatch("MCP-Protocol-Version is not the version in _meta");
  }
  const std::optional<std::string_view> method = request.header("mcp-method");
  if (!method) return mismatch("Mcp-Method is missing");
  if (trimmed(*method) != message.method) return mismatch("Mcp-Method is not the body's method");
  const char* member = named_member(message.method);
  // For other methods Mcp-Name is not looked at, present or not.
  if (member == nullptr) return std::nullopt;
  const auto named = message.params.find(member);
  if (named == message.params.end() || !named->is_string()) return std::nullopt;  // the body's own error
  const std::optional<std::string_view> name = request.header("mcp-name");
  if (!name) return mismatch("Mcp-Name is missing");
  const std::optional<std::string> decoded = decoded_header_value(trimmed(*name));
  // Text that does not decode counts as a mismatch too. Since the decoded text is compared,
  // "=?base64?TWE=?=" agrees with a body that says "Ma".
  if (!decoded || *decoded != named->get_ref<const std::string&>()) {
    return mismatch("Mcp-Name is not the body's " + std::string(member));
  }
  return std::nullopt;
}

}  // namespace qv::mcp_http
