#include "qv_mcp/tool_catalog.hpp"

#include <cstdint>
#include <string_view>

#include "commands/command_tree.hpp"
#include "cli/flag_value.hpp"
#include "commands/env_proxy_flags.hpp"
#include "common/json_text.hpp"

namespace qv::mcp {

namespace {

// The command whose only key is given to the model, never through it.
constexpr std::string_view kLoginCommand = "login";

std::string tool_name(const CommandSpec& group, const CommandSpec& command) {
  std::string name(group.name);
  if (&group != &command) {
    name += '_';
    name.append(command.name);
  }
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

Json integer_schema(std::uint64_t max) { return {{"type", "integer"}, {"minimum", 0}, {"maximum", max}}; }

// The JSON a flag's kind stands for, as the body receives it.
Json value_schema(const FlagSpec& flag) {
  switch (flag.kind) {
    case FlagKind::Text: return {{"type", "string"}};
    case FlagKind::Bool:
    case FlagKind::Switch: return {{"type", "boolean"}};
    case FlagKind::U8:
    case FlagKind::U16:
    case FlagKind::U32:
    case FlagKind::U64: return integer_schema(max_for(flag.kind));
    case FlagKind::TextList: return {{"type", "array"}, {"items", {{"type", "string"}}}};
    case FlagKind::U8List:
    case FlagKind::U64List: return {{"type", "array"}, {"items", integer_schema(max_for(flag.kind))}};
    case FlagKind::Checked:
      // The only checked flags take a JSON object; any other check leaves the value open.
      if (flag.check == parse_json_object_arg) return {{"type", "object"}};
      return Json::object();
  }
  return Json::object();
}

Json property_schema(const FlagSpec& flag) {
  Json schema = value_schema(flag);
  if (!flag.help.empty()) schema["description"] = std::string(flag.help);
  return schema;
}

bool is_proxy_payload_flag(const FlagSpec& flag) {
  if (flag.written != Written::ByRule) return false;
  for (const FlagSpec& proxy : kProxyPayloadFlags) {
    if (proxy.name == flag.name) return true;
  }
  return false;
}

std::string description(const CommandSpec& group, const CommandSpec& command) {
  std::string text = command.about.empty() ? std::string(command.name) + " (" + std::string(group.name) + ")"
                                           : std::string(command.about);
  // The after-help holds the body's shape, its mapping from flags and an example body.
  if (!command.after_help.empty()) text += "\n\n" + std::string(command.after_help);
  return text;
}

}  // namespace

Json input_schema(const CommandSpec& command) {
  Json schema = {{"type", "object"}};
  if (command.no_body) {
    schema["additionalProperties"] = false;  // nothing is sent: any argument would be lost
    return schema;
  }
  Json properties = Json::object();
  Json proxy = Json::object();
  for (const FlagSpec& flag : command.flags) {
    const std::string key = flag_json_key(flag);
    if (key.empty() || flag.hidden) continue;
    if (is_proxy_payload_flag(flag)) {
      proxy[key] = property_schema(flag);
    } else if (!properties.contains(key)) {
      properties[key] = property_schema(flag);
    }
  }
  if (!proxy.empty()) {
    properties["proxy"] = {{"type", "object"}, {"properties", proxy}, {"description", "Proxy settings"}};
  }
  Json required = Json::array();
  for (const Rule& rule : command.rules) {
    const bool requires_key = rule.kind == RuleKind::RequirePresent || rule.kind == RuleKind::RequireNonEmptyArray;
    if (!requires_key) continue;
    const std::string key(rule.key);
    if (std::find(required.begin(), required.end(), Json(key)) == required.end()) required.push_back(key);
    if (rule.kind == RuleKind::RequireNonEmptyArray && properties.contains(key)) properties[key]["minItems"] = 1;
  }
  if (!properties.empty()) schema["properties"] = std::move(properties);
  if (!required.empty()) schema["required"] = std::move(required);
  return schema;
}

Json tool_annotations(Effect effect) {
  const bool reads = effect == Effect::Reads;
  return {
      {"readOnlyHint", reads},
      {"destructiveHint", effect == Effect::Destroys},
      // Reading twice changes nothing; a change or a deletion is not claimed to be repeatable.
      {"idempotentHint", reads},
      {"openWorldHint", false},  // a local application, not the open internet
  };
}

const std::vector<Tool>& all_tools() {
  static const std::vector<Tool> tools = [] {
    std::vector<Tool> out;
    const auto add = [&out](const CommandSpec& group, const CommandSpec& command) {
      if (!command.refusal.empty() || command.name == kLoginCommand) return;
      Tool tool{tool_name(group, command), &group, &command, {}};
      tool.definition = {
          {"name", tool.name},
          {"description", description(group, command)},
          {"inputSchema", input_schema(command)},
          {"annotations", tool_annotations(command.effect)},
      };
      out.push_back(std::move(tool));
    };
    for (const CommandSpec& top : command_tree().subcommands) {
      if (!top.is_group()) {
        add(top, top);
        continue;
      }
      for (const CommandSpec& sub : top.subcommands) add(top, sub);
    }
    return out;
  }();
  return tools;
}

}  // namespace qv::mcp
