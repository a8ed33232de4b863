#include "main/dispatcher.hpp"

#include <array>

#include "main/command_payload.hpp"
#include "main/endpoint_table.hpp"

namespace qv {

namespace {

using PayloadBuilder = Result<std::string> (*)(const Invocation&);

struct GroupBuilder {
  std::string_view group;
  PayloadBuilder build;  // nullptr: the command sends no body and never reads --json-data
};

constexpr std::array kBuilders = {
    GroupBuilder{"status", nullptr},
    GroupBuilder{"login", build_login_payload},
    GroupBuilder{"env", build_env_payload},
};

const GroupBuilder* find_builder(std::string_view group) {
  for (const GroupBuilder& entry : kBuilders) {
    if (entry.group == group) return &entry;
  }
  return nullptr;
}

}  // namespace

DispatchResult plan_request(const Invocation& inv) {
  const std::string key = inv.key();
  const std::optional<EndpointRoute> route = lookup_route(key);
  if (!route) return DispatchFailure{"internal error: no route for command '" + key + "'", kExitInternalError};
  if (!inv.command->refusal.empty()) return DispatchFailure{std::string(inv.command->refusal), 1};

  const GroupBuilder* builder = find_builder(inv.group->name);
  if (builder == nullptr) {
    return DispatchFailure{"internal error: no payload builder for '" + key + "'", kExitInternalError};
  }
  RequestPlan plan{std::string(route->method), std::string(route->path), std::nullopt};
  if (builder->build == nullptr) return plan;

  Result<std::string> body = builder->build(inv);
  if (!body) return DispatchFailure{body.error(), 2};
  if (inv.command->complete_path != nullptr) {
    Result<std::string> path = inv.command->complete_path(make_build_context(inv), route->path, body.value());
    if (!path) return DispatchFailure{path.error(), 2};
    plan.path = std::move(path.value());
  }
  // Only env and cloudphone send a body with GET; the other groups drop it.
  if (!(inv.group->get_drops_body && route->method == "GET")) plan.body = std::move(body.value());
  return plan;
}

}  // namespace qv
