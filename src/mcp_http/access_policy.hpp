#pragma once
// Who may talk to the HTTP endpoint: the Host and Origin a request names, and its bearer token.
// Pure functions over header values, so the rules are checked without a socket.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::mcp_http {

struct AccessPolicy {
  std::vector<std::string> allowed_hosts;    // "name:port" entries besides the loopback names
  std::vector<std::string> allowed_origins;  // "scheme://name[:port]" entries besides loopback
  std::optional<std::string> token;          // none: the bearer check is off (loopback only)
};

// host: the Host header's value; port: the port the server is bound to. A loopback name counts
// only with that port, so a page served by another local server cannot rebind to this one.
bool host_allowed(std::string_view host, unsigned short port, const std::vector<std::string>& extra);
// origin: the Origin header's value, when the request has one. Any port of a loopback page is
// the user's own; every other site must be listed.
bool origin_allowed(std::string_view origin, const std::vector<std::string>& extra);
// authorization: the Authorization header's value. The token is compared in constant time, so
// the answer's timing says nothing about how much of a guess was right.
bool bearer_accepted(std::optional<std::string_view> authorization, std::string_view token);
bool constant_time_equal(std::string_view a, std::string_view b);

// Whether the server's own address is a loopback one: only there may the token check be off.
bool is_loopback_address(std::string_view address);

}  // namespace qv::mcp_http
