#include "commands/request_plan.hpp"

#include "commands/body_assembly.hpp"
#include "commands/run_options.hpp"

namespace qv {

PlanResult plan_request(const Invocation& inv, const JsonFileReader& read_json_file) {
  return plan_request(inv, run_options(inv), read_json_file);
}

PlanResult plan_request(const Invocation& inv, const Cli& cli, const JsonFileReader& read_json_file) {
  const CommandSpec& command = *inv.command;
  if (command.path.empty()) {
    return BuildFailure{Inconsistency{"no route for command '" + inv.key() + "'"}};
  }
  if (!command.refusal.empty()) return BuildFailure{Refusal{&command}};

  RequestPlan plan{std::string(command.method), std::string(command.path), std::nullopt};
  if (command.no_body) return plan;

  BuildContext ctx = make_build_context(inv, cli);
  std::optional<JsonFileContent> file;
  if (cli.json_file && read_json_file) {
    Result<JsonFileContent, BuildFailure> read = read_json_file(*cli.json_file);
    if (!read) return read.error();
    file = std::move(read.value());
    ctx.given_value = &file->value;
  }
  // The assembly uses the value up and the invocation keeps its own: a copy, made without
  // recursion (a value nests as deep as the text it came from).
  std::optional<Json> value;
  if (inv.json_value) {
    value = copy_json(*inv.json_value);
    ctx.given_value = &*value;
  }
  Result<Json, BuildFailure> body = build_body(ctx);
  if (!body) return body.error();
  if (command.complete_path != nullptr) {
    Result<std::string, BuildFailure> path = command.complete_path(ctx, command.path, body.value());
    if (!path) return path.error();
    plan.path = std::move(path.value());
  }
  // Only env and cloudphone send a body with GET; the other groups drop it.
  if (!drops_body(*inv.group, command)) {
    // A body from given text (--json-data or --json-file) is about its size: room for it (and a
    // little more) is taken at once. The value is used up as it is written, so a large body is
    // not held twice.
    const std::size_t given = file ? static_cast<std::size_t>(file->size) : ctx.body_text ? ctx.body_text->size() : 0;
    plan.body = write_json_consuming(std::move(body.value()), given + given / 16);
  }
  return plan;
}

}  // namespace qv
