/*
 * Turns a command's parsed flags and its given JSON into one request body. build_body hands over
 * to the entry's own assembler when there is one; otherwise it lays the flag object over the given
 * JSON, then checks and edits that one body in place. Each step reports failure by returning it,
 * and the first one stops the build.
 */
#include "commands/body_assembly.hpp"

namespace qv {

// Null covers both an index past the stored values and a flag that was not given, so callers need
// no bounds check.
const Json* FlagValues::get(std::size_t index) const {
  return index < values.size() && values[index] ? &*values[index] : nullptr;
}

const Json* BuildContext::flag(std::string_view name) const {
  for (std::size_t i = 0; i < command.flags.size(); ++i) {
    if (command.flags[i].name == name) return flags.get(i);
  }
  return nullptr;
}

Json build_flag_object(const CommandSpec& command, const FlagValues& flags) {
  Json object = Json::object();
  for (std::size_t i = 0; i < command.flags.size(); ++i) {
    const FlagSpec& flag = command.flags[i];
    const std::string key = flag_json_key(flag);
    if (key.empty() || flag.written == Written::ByRule) continue;
    if (const Json* value = flags.get(i)) {
      object[key] = *value;
    } else if (flag.written == Written::Always) {
      // This null is a real key: merge_payload lets it replace a value the given JSON has there.
      object[key] = nullptr;
    }
  }
  // Set after the flags, so the fixed action wins over a flag that writes the same key.
  if (command.fixed_action) object["action"] = command_action(command);
  return object;
}

namespace {

[[nodiscard]] std::optional<BuildFailure> apply_rule(const Rule& rule, const BuildContext& ctx, Json& body) {
  switch (rule.kind) {
    case RuleKind::DefaultNumber: default_number(body, rule.key, rule.number); return std::nullopt;
    case RuleKind::DefaultTrue: default_true(body, rule.key); return std::nullopt;
    case RuleKind::MergeFlag:
      if (const Json* value = ctx.flag(rule.flag)) merge_object_field(body, rule.key, *value);
      return std::nullopt;
    case RuleKind::RequirePresent: return require_present(ctx, body, rule.key);
    case RuleKind::RequireNonEmptyArray: return require_non_empty_array(ctx, body, rule.key);
    case RuleKind::Custom: return rule.fn(ctx, body);
  }
  return BuildFailure{Inconsistency{"unknown payload rule"}};
}

}  // namespace

Result<Json, BuildFailure> build_body(const BuildContext& ctx) {
  if (ctx.command.assemble != nullptr) return ctx.command.assemble(ctx);
  Result<std::optional<Json>, BuildFailure> given = given_json(ctx);
  if (!given) return given.error();
  Result<Json, BuildFailure> body = merge_payload(build_flag_object(ctx.command, ctx.flags), std::move(given.value()));
  // With nothing to check, the body may be any JSON value, not only an object.
  if (ctx.command.rules.empty() && !ctx.command.one_of.command_line) return body;
  if (auto failed = require_payload_object(ctx, body.value())) return *failed;
  // Which records the call is about comes before what it does to them.
  if (auto failed = require_one_of(ctx, ctx.command.one_of, body.value())) return *failed;
  // Order matters, since rules share the body: a default placed before RequirePresent on the same
  // key satisfies it.
  for (const Rule& rule : ctx.command.rules) {
    if (auto failed = apply_rule(rule, ctx, body.value())) return *failed;
  }
  return body;
}

BuildContext make_build_context(const Invocation& inv, const Cli& cli) {
  std::optional<std::string_view> body_text;
  if (cli.json_data) body_text = *cli.json_data;
  return BuildContext{*inv.command, inv.flags, body_text, inv.label()};
}

Result<std::optional<Json>, BuildFailure> given_json(const BuildContext& ctx) {
  // A given value takes precedence over body_text and is moved from, so ask for it once per
  // context.
  if (ctx.given_value != nullptr) return std::optional<Json>(std::move(*ctx.given_value));
  return parse_given_json(ctx.body_text);
}

Result<std::optional<Json>, BuildFailure> parse_given_json(std::optional<std::string_view> text, JsonOrigin source) {
  // No text is a success without a value. The text `null` differs: it yields a JSON null, which
  // merge_payload returns in place of the flags.
  if (!text) return std::optional<Json>{};
  Result<Json, JsonError> parsed = parse_json_value(*text);
  if (!parsed) return BuildFailure{InvalidJson{source, parsed.error()}};
  return std::optional<Json>{std::move(parsed.value())};
}

}  // namespace qv
