#pragma once
// The fixed map from command key to the HTTP method and path of the API operation.
#include <optional>
#include <span>
#include <string_view>

namespace qv {

struct EndpointRoute {
  std::string_view key;     // "status", "login" or "<command>.<subcommand>"
  std::string_view method;  // "GET" or "POST"
  std::string_view path;
};

std::span<const EndpointRoute> endpoint_routes();

// Exact, case-sensitive match; nothing for an unknown key.
std::optional<EndpointRoute> lookup_route(std::string_view key);

}  // namespace qv
