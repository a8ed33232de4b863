#include "mcp/tool_catalog.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "cli/flag_value.hpp"
#include "commands/command_tree.hpp"
#include "commands/env_proxy_flags.hpp"
#include "common/json_text.hpp"

namespace qv::mcp {

namespace {

// The command whose only key is given to the model, never through it.
constexpr std::string_view kLoginCommand = "login";

// The `_meta` member by which a client that loads tool schemas only on demand learns to offer a
// tool from the start.
constexpr std::string_view kAlwaysLoadKey = "anthropic/alwaysLoad";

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

// A JSON number is a double to most clients: beyond 2^53 a 64-bit identifier arrives rounded,
// another record's. Identifiers that may be that large are published as strings of digits and
// written into the request as the number they spell; other integers are bounded by what a
// double holds exactly, and ports by what a port is.
constexpr std::uint64_t kLargestPort = 65535;

bool is_identifier(const FlagSpec& flag) { return value_is(flag, ValueIs::identifier); }

Json integer_schema(const FlagSpec& flag) {
  std::uint64_t max = std::min(max_for(flag.kind), kLargestExactNumber);
  if (value_is(flag, ValueIs::port)) max = std::min(max, kLargestPort);
  return {{"type", "integer"}, {"minimum", 0}, {"maximum", max}};
}

Json digits_schema() { return {{"type", "string"}, {"pattern", std::string(kDigitsPattern)}}; }

// The JSON a flag's kind stands for, as a tool's arguments give it.
Json value_schema(const FlagSpec& flag) {
  switch (flag.kind) {
    case FlagKind::Text: return {{"type", "string"}};
    case FlagKind::Bool:
    case FlagKind::Switch: return {{"type", "boolean"}};
    case FlagKind::U8:
    case FlagKind::U16:
    case FlagKind::U32:
    case FlagKind::U64: return is_identifier(flag) ? digits_schema() : integer_schema(flag);
    case FlagKind::TextList: return {{"type", "array"}, {"items", {{"type", "string"}}}};
    case FlagKind::U8List:
    case FlagKind::U64List:
      return {{"type", "array"}, {"items", is_identifier(flag) ? digits_schema() : integer_schema(flag)}};
    case FlagKind::Checked:
      // The only checked flags take a JSON object; any other check leaves the value open.
      if (flag.check == parse_json_object_arg) return {{"type", "object"}};
      return Json::object();
  }
  return Json::object();
}

std::string sentence(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '.') out += '.';
  return out;
}

Json property_schema(const FlagSpec& flag) {
  Json schema = value_schema(flag);
  const std::string_view text = flag.meaning.empty() ? flag.help : flag.meaning;
  std::string description = sentence(text);
  if (is_identifier(flag)) description += " A string of digits.";
  schema["description"] = std::move(description);
  return schema;
}

bool is_proxy_payload_flag(const FlagSpec& flag) {
  if (flag.written != Written::ByRule) return false;
  for (const FlagSpec& proxy : kProxyPayloadFlags) {
    if (proxy.name == flag.name) return true;
  }
  return false;
}

std::string quoted_list(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? (names.size() > 2 ? ", or " : " or ") : ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

// What the command does, what it needs, and the choice it asks for: the model reads nothing else
// before its first call.
std::string description(const CommandSpec& command, const Json& schema) {
  std::string text = sentence(command.tool.summary.empty() ? command.about : command.tool.summary);
  if (const auto required = schema.find("required"); required != schema.end()) {
    std::vector<std::string_view> names;
    for (const Json& name : *required) names.push_back(name.get_ref<const std::string&>());
    text += (names.size() == 1 ? " Required argument: " : " Required arguments: ");
    for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", `" : "`") + std::string(names[i]) + "`";
    text += '.';
  }
  if (!command.one_of.members.empty()) {
    text += command.one_of.exactly_one ? " Give exactly one of " : " Give at least one of ";
    text += quoted_list(command.one_of.members) + ".";
  }
  return text;
}

void add_required(Json& required, std::string_view key) {
  if (std::find(required.begin(), required.end(), Json(key)) == required.end()) required.push_back(std::string(key));
}

}  // namespace

const FlagSpec* member_flag(const CommandSpec& command, std::string_view member) {
  if (command.no_body) return nullptr;
  for (const std::span<const FlagSpec> flags : {command.flags, command.tool.body_members}) {
    for (const FlagSpec& flag : flags) {
      if (flag.hidden || is_proxy_payload_flag(flag)) continue;
      if (flag_json_key(flag) == member) return &flag;
    }
  }
  return nullptr;
}

Json input_schema(const CommandSpec& command) {
  Json schema = {{"type", "object"}};
  if (command.no_body) return schema;  // nothing is sent; the argument check refuses any member
  Json properties = Json::object();
  Json proxy = Json::object();
  const auto publish = [&](std::span<const FlagSpec> flags) {
    for (const FlagSpec& flag : flags) {
      const std::string key = flag_json_key(flag);
      if (key.empty() || flag.hidden) continue;
      if (is_proxy_payload_flag(flag)) {
        proxy[key] = property_schema(flag);
      } else if (!properties.contains(key)) {
        properties[key] = property_schema(flag);
      }
    }
  };
  publish(command.flags);
  publish(command.tool.body_members);
  if (!proxy.empty()) {
    properties["proxy"] = {
        {"type", "object"}, {"properties", std::move(proxy)}, {"description", sentence(kProxyObjectMeaning)}};
  }
  Json required = Json::array();
  for (const Rule& rule : command.rules) {
    const bool requires_key = rule.kind == RuleKind::RequirePresent || rule.kind == RuleKind::RequireNonEmptyArray;
    if (!requires_key) continue;
    add_required(required, rule.key);
    if (rule.kind == RuleKind::RequireNonEmptyArray && properties.contains(rule.key)) {
      properties[std::string(rule.key)]["minItems"] = 1;
    }
  }
  for (const std::string_view key : command.tool.required) add_required(required, key);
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
      Json schema = input_schema(command);
      tool.definition = {
          {"name", tool.name},
          {"title", std::string(command.tool.title)},
          {"description", description(command, schema)},
          {"inputSchema", schema},
          {"annotations", tool_annotations(command.tool.effect)},
      };
      if (command.tool.always_loaded) tool.definition["_meta"] = {{std::string(kAlwaysLoadKey), true}};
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

const Tool* tool_named(std::string_view name) {
  for (const Tool& tool : all_tools()) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

}  // namespace qv::mcp
