#include "commands/request_plan.hpp"

#include "commands/body_assembly.hpp"

namespace qv {

DispatchResult plan_request(const Invocation& inv, const JsonFileReader& read_json_file) {
  const CommandSpec& command = *inv.command;
  if (command.path.empty()) {
    return DispatchFailure{"internal error: no route for command '" + inv.key() + "'", kExitInternalError};
  }
  if (!command.refusal.empty()) return DispatchFailure{std::string(command.refusal), 1};

  RequestPlan plan{std::string(command.method), std::string(command.path), std::nullopt};
  if (command.no_body) return plan;

  BuildContext ctx = make_build_context(inv);
  std::string file_text;
  if (inv.cli.json_file && read_json_file) {
    Result<std::string> text = read_json_file(*inv.cli.json_file);
    if (!text) return DispatchFailure{text.error(), 2};
    file_text = std::move(text.value());
    ctx.json_data = file_text;
  }
  Result<Json> body = build_body(ctx);
  if (!body) return DispatchFailure{body.error(), 2};
  if (command.complete_path != nullptr) {
    Result<std::string> path = command.complete_path(ctx, command.path, body.value());
    if (!path) return DispatchFailure{path.error(), 2};
    plan.path = std::move(path.value());
  }
  // Only env and cloudphone send a body with GET; the other groups drop it.
  if (!(inv.group->get_drops_body && command.method == "GET")) plan.body = write_json(body.value());
  return plan;
}

}  // namespace qv
