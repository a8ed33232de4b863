#pragma once
// The stateless revision repeats parts of each request's body in its headers, so that whatever
// routes requests can read them without the body: the version, the method and the name a call
// or read is about. A header that is missing or says otherwise than the body is refused, since
// the two would be routed and served as different requests.
#include <optional>
#include <string>

#include "mcp/json_rpc.hpp"
#include "mcp_http/http_front.hpp"

namespace qv::mcp_http {

// The code the revision gives a header that does not match the body.
inline constexpr int kHeaderMismatch = -32020;

// Which era a POST belongs to: the stateless one when its body or its version header names a
// stateless version, or it asks for discovery; else the handshake revisions.
bool is_stateless_request(const Request& request, const mcp::Message& message);

struct HeaderRefusal {
  int code = kHeaderMismatch;
  std::string message;
};

// Nothing when the headers agree with the body.
std::optional<HeaderRefusal> check_stateless_headers(const Request& request, const mcp::Message& message);

// A header's value with the optional white space around it taken off, as HTTP compares it.
std::string_view trimmed(std::string_view value);

// A header value in the revision's "=?base64?...?=" form decoded; any other value as it is.
// Nothing when the form is there but its text is no base64.
std::optional<std::string> decoded_header_value(std::string_view value);

}  // namespace qv::mcp_http
