/*
 * Derives the endpoint table from the command tree, so a route is declared once, on its command.
 * One function flattens the tree into an ordered list, the other finds a single key by walking
 * down names; both build their rows through route_of(), which keeps them in agreement.
 */
#include "unit/endpoint_table.hpp"
#include "commands/command_tree.hpp"

namespace qv {

namespace {

const CommandSpec* find_child(const CommandSpec& parent, std::string_view name) {
  for (const CommandSpec& child : parent.subcommands) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

std::optional<EndpointRoute> route_of(const CommandSpec& command, std::string key) {
  // An empty path marks a command without an endpoint, such as a plain group.
  if (command.path.empty()) return std::nullopt;
  return EndpointRoute{std::move(key), command.method, command.path};
}

}  // namespace

std::vector<EndpointRoute> endpoint_routes(const CommandSpec& root) {
  std::vector<EndpointRoute> routes;
  for (const CommandSpec& top : root.subcommands) {
    if (auto route = route_of(top, std::string(top.name))) routes.push_back(std::move(*route));
    for (const CommandSpec& sub : top.subcommands) {
      if (auto route = route_of(sub, std::string(top.name) + "." + std::string(sub.name))) {
        routes.push_back(std::move(*route));
      }
    }
  }
  return routes;
}

const std::vector<EndpointRoute>& endpoint_routes() {
  // Built on the first call and kept, so references and views into it stay valid.
  static const std::vector<EndpointRoute> routes = endpoint_routes(command_tree());
  return routes;
}

std::optional<EndpointRoute> lookup_route(std::string_view key, const CommandSpec& root) {
  const std::size_t dot = key.find('.');
  // "env.start" splits at 3 into "env" and "start". Without a dot, dot is npos and the whole key
  // is the top-level name.
  const CommandSpec* top = find_child(root, key.substr(0, dot));
  if (top == nullptr) return std::nullopt;
  if (dot == std::string_view::npos) return route_of(*top, std::string(key));
  const CommandSpec* sub = find_child(*top, key.substr(dot + 1));
  return sub == nullptr ? std::nullopt : route_of(*sub, std::string(key));
}

std::optional<EndpointRoute> lookup_route(std::string_view key) { return lookup_route(key, command_tree()); }

}  // namespace qv
