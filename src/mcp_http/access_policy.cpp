/*
 * Answers yes or no to what an HTTP request claims about itself: its Host, its Origin, its bearer
 * token and a textual address. Host and Origin pass on a full match with a configured entry, or
 * else by starting with a loopback name whose remainder is then checked strictly. The functions
 * share no state and can be called in any order.
 */
#include "mcp_http/access_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace qv::mcp_http {
namespace {

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative char.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr std::array<std::string_view, 3> kLoopbackNames{"127.0.0.1", "localhost", "[::1]"};

// Five digits hold the largest port, 65535; an empty string fails, so an origin ending in a bare
// colon is refused.
bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 5 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

bool host_allowed(std::string_view host, unsigned short port, const std::vector<std::string>& extra) {
  // An entry is compared whole, so it must carry the port when the client sends one.
  for (const auto& entry : extra) {
    if (iequal(host, entry)) return true;
  }
  std::string with_port = std::to_string(port);
  with_port.insert(with_port.begin(), ':');
  for (const std::string_view name : kLoopbackNames) {
    if (host.size() < name.size() || !iequal(host.substr(0, name.size()), name)) continue;
    const std::string_view tail = host.substr(name.size());
    // With port 8080, "localhost:8080" passes, while "localhost.example:8080" leaves
    // ".example:8080" and is refused.
    if (tail == with_port) return true;
    // A client leaves the port out only where it is the scheme's default.
    if (port == 80 && tail.empty()) return true;
  }
  return false;
}

bool origin_allowed(std::string_view origin, const std::vector<std::string>& extra) {
  for (const auto& entry : extra) {
    if (iequal(origin, entry)) return true;
  }
  constexpr std::string_view scheme = "http://";
  if (origin.size() <= scheme.size() || !iequal(origin.substr(0, scheme.size()), scheme)) return false;
  const std::string_view rest = origin.substr(scheme.size());
  for (const std::string_view name : kLoopbackNames) {
    if (rest.size() < name.size() || !iequal(rest.substr(0, name.size()), name)) continue;
    const std::string_view tail = rest.substr(name.size());
    if (tail.empty()) return true;
    if (tail.front() == ':' && all_digits(tail.substr(1))) return true;
  }
  return false;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // Every byte of the expected value is looked at whatever the guess is; the length difference
  // is folded in instead of returning early on it.
  unsigned diff = static_cast<unsigned>(a.size() ^ b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Zero stands in past the end of a shorter guess, keeping the index in range; the lengths 3
    // and 4 have already set diff to 7, so it stays unequal.
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    diff |= x ^ static_cast<unsigned char>(b[i]);
  }
  return diff == 0;
}

bool bearer_accepted(std::optional<std::string_view> authorization, std::string_view token) {
  if (!authorization) return false;
  std::string_view value = *authorization;
  constexpr std::string_view scheme = "bearer ";
  if (value.size() < scheme.size() || !iequal(value.substr(0, scheme.size()), scheme)) return false;
  value.remove_prefix(scheme.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // The token goes second because the loop runs over that argument's length.
  return constant_time_equal(value, token);
}

bool is_loopback_address(std::string_view address) {
  if (address == "::1" || address == "localhost") return true;
  // The whole of 127.0.0.0/8 is the machine itself.
  return address.substr(0, 4) == "127." &&
         std::all_of(address.begin(), address.end(), [](unsigned char c) { return c == '.' || std::isdigit(c); });
}

}  // namespace qv::mcp_http
