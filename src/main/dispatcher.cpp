#include "main/dispatcher.hpp"

#include "main/command_payload.hpp"
#include "main/endpoint_table.hpp"

namespace qv {

DispatchResult plan_request(const Invocation& inv) {
  const std::string key = inv.key();
  const std::optional<EndpointRoute> route = lookup_route(key);
  if (!route) return DispatchFailure{"internal error: no route for command '" + key + "'", kExitInternalError};
  if (!inv.command->refusal.empty()) return DispatchFailure{std::string(inv.command->refusal), 1};

  RequestPlan plan{std::string(route->method), std::string(route->path), std::nullopt};
  if (inv.group->build == nullptr) return plan;

  const BuildContext ctx = make_build_context(inv);
  Result<std::string> body = inv.group->build(ctx);
  if (!body) return DispatchFailure{body.error(), 2};
  if (inv.command->complete_path != nullptr) {
    Result<std::string> path = inv.command->complete_path(ctx, route->path, body.value());
    if (!path) return DispatchFailure{path.error(), 2};
    plan.path = std::move(path.value());
  }
  // Only env and cloudphone send a body with GET; the other groups drop it.
  if (!(inv.group->get_drops_body && route->method == "GET")) plan.body = std::move(body.value());
  return plan;
}

}  // namespace qv
