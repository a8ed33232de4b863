#include "commands/request_plan.hpp"

#include "commands/body_assembly.hpp"

namespace qv {

DispatchResult plan_request(const Invocation& inv) {
  const CommandSpec& command = *inv.command;
  if (command.path.empty()) {
    return DispatchFailure{"internal error: no route for command '" + inv.key() + "'", kExitInternalError};
  }
  if (!command.refusal.empty()) return DispatchFailure{std::string(command.refusal), 1};

  RequestPlan plan{std::string(command.method), std::string(command.path), std::nullopt};
  if (command.no_body) return plan;

  const BuildContext ctx = make_build_context(inv);
  Result<Json> body = build_body(ctx);
  if (!body) return DispatchFailure{body.error(), 2};
  if (command.complete_path != nullptr) {
    Result<std::string> path = command.complete_path(ctx, command.path, body.value());
    if (!path) return DispatchFailure{path.error(), 2};
    plan.path = std::move(path.value());
  }
  // Only env and cloudphone send a body with GET; the other groups drop it.
  if (!(inv.group->get_drops_body && command.method == "GET")) {
    // A body from given text is about its size: room for it (and a little more) is taken at once.
    const std::size_t given = inv.cli.json_data ? inv.cli.json_data->size() : 0;
    plan.body = write_json(body.value(), given + given / 16);
  }
  return plan;
}

}  // namespace qv
