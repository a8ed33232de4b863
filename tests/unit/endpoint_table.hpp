#pragma once
// The API operations the commands call, read from the rows of a command tree: the ordered
// list (a contract of its own, pinned by a test) and lookup by command key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.hpp"

namespace qv {

struct EndpointRoute {
  std::string key;          // "status", "login" or "<command>.<subcommand>"
  std::string_view method;  // "GET" or "POST"
  std::string_view path;
};

// Every command with a route, in tree order.
std::vector<EndpointRoute> endpoint_routes(const CommandSpec& root);
const std::vector<EndpointRoute>& endpoint_routes();  // the program's own tree

// Exact, case-sensitive match; nothing for an unknown key or a command without a route.
std::optional<EndpointRoute> lookup_route(std::string_view key, const CommandSpec& root);
std::optional<EndpointRoute> lookup_route(std::string_view key);

}  // namespace qv
