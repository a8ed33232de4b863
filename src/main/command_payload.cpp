#include "main/command_payload.hpp"

namespace qv {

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
    if (flag.json_key.empty() || flag.written == Written::ByRule) continue;
    if (const Json* value = flags.get(i)) {
      object[std::string(flag.json_key)] = *value;
    } else if (flag.written == Written::Always) {
      object[std::string(flag.json_key)] = nullptr;
    }
  }
  if (command.fixed_action) object["action"] = std::string(command.variant);
  return object;
}

namespace {

std::optional<Error> apply_rule(const Rule& rule, const BuildContext& ctx, Json& body) {
  switch (rule.kind) {
    case RuleKind::DefaultNumber:
      default_number(body, rule.key, rule.number);
      return std::nullopt;
    case RuleKind::DefaultTrue:
      default_true(body, rule.key);
      return std::nullopt;
    case RuleKind::MergeFlag:
      if (const Json* value = ctx.flag(rule.text)) merge_object_field(body, rule.key, *value);
      return std::nullopt;
    case RuleKind::RequirePresent:
      return require_present(body, rule.key, rule.text);
    case RuleKind::RequireNonEmptyArray:
      return require_non_empty_array(body, rule.key, rule.text);
    case RuleKind::RequireTargetIds:
      return require_target_ids(body, ctx.label);
    case RuleKind::Custom:
      return rule.fn(ctx, body);
  }
  return Error{"internal error: unknown payload rule"};
}

}  // namespace

Result<std::string> build_command_payload(const BuildContext& ctx) {
  if (ctx.command.assembler != nullptr) return ctx.command.assembler(ctx);
  Result<std::string> text = assemble_payload(build_flag_object(ctx.command, ctx.flags), ctx.json_data);
  if (!text || ctx.command.rules.empty()) return text;

  Result<Json> body = ensure_payload_object(ctx.label, text.value());
  if (!body) return Error{body.error()};
  for (const Rule& rule : ctx.command.rules) {
    if (auto failed = apply_rule(rule, ctx, body.value())) return *failed;
  }
  return write_json(body.value());
}

BuildContext make_build_context(const Invocation& inv) {
  std::optional<std::string_view> json_data;
  if (inv.cli.json_data) json_data = *inv.cli.json_data;
  return BuildContext{*inv.group, *inv.command, inv.flags, json_data, inv.label()};
}

namespace {

Result<std::string> build_for_group(const BuildContext& ctx, std::string_view group) {
  if (ctx.group.name != group) {
    return Error{"internal error: '" + ctx.label + "' is not a " + std::string(group) + " command"};
  }
  return build_command_payload(ctx);
}

}  // namespace

Result<std::string> build_login_payload(const BuildContext& ctx) { return build_for_group(ctx, "login"); }
Result<std::string> build_env_payload(const BuildContext& ctx) { return build_for_group(ctx, "env"); }
Result<std::string> build_cloudphone_payload(const BuildContext& ctx) { return build_for_group(ctx, "cloudphone"); }
Result<std::string> build_group_payload(const BuildContext& ctx) { return build_for_group(ctx, "group"); }
Result<std::string> build_tag_payload(const BuildContext& ctx) { return build_for_group(ctx, "tag"); }
Result<std::string> build_proxy_payload(const BuildContext& ctx) { return build_for_group(ctx, "proxy"); }
Result<std::string> build_schedule_payload(const BuildContext& ctx) { return build_for_group(ctx, "schedule"); }

}  // namespace qv
