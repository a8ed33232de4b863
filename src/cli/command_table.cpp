// What a row leaves out is derived from its name: "env-id" is shown as <ENV_ID>, writes the
// key "envId"; the command "create-once-task" names its action "CreateOnceTask".
#include "cli/command_table.hpp"

#include "common/ascii.hpp"

namespace qv {

namespace {

// Each word after a hyphen starts with a capital; the first one too when `first_upper`.
std::string camel(std::string_view name, bool first_upper) {
  std::string out;
  bool capital = first_upper;
  for (const char c : name) {
    if (c == '-') {
      capital = true;
      continue;
    }
    out += capital ? ascii_upper(c) : c;
    capital = false;
  }
  return out;
}

}  // namespace

std::string flag_placeholder(const FlagSpec& flag) {
  if (!flag.placeholder.empty()) return std::string(flag.placeholder);
  std::string out;
  for (const char c : flag.name) out += c == '-' ? '_' : ascii_upper(c);
  return out;
}

std::string flag_json_key(const FlagSpec& flag) {
  if (flag.written == Written::Never) return {};
  if (!flag.json_key.empty()) return std::string(flag.json_key);
  return camel(flag.name, false);
}

std::string command_action(const CommandSpec& command) { return camel(command.name, true); }

std::optional<std::size_t> global_option_named(const CommandSpec& root, std::string_view name) {
  const std::span<const FlagSpec> globals = root.program.options;
  for (std::size_t g = 0; g < globals.size(); ++g) {
    if (globals[g].name == name || (!globals[g].hidden_alias.empty() && globals[g].hidden_alias == name)) return g;
  }
  return std::nullopt;
}

std::optional<std::size_t> batch_option(const CommandSpec& root) {
  const std::span<const FlagSpec> globals = root.program.options;
  for (std::size_t g = 0; g < globals.size(); ++g) {
    if (globals[g].option.batch == BatchOnly::Runs) return g;
  }
  return std::nullopt;
}

bool declares_global(const CommandSpec& root, const CommandSpec& command, const FlagSpec& option) {
  return std::any_of(command.flags.begin(), command.flags.end(), [&](const FlagSpec& flag) {
    const auto g = global_option_named(root, flag.name);
    return g && &root.program.options[*g] == &option;
  });
}

}  // namespace qv
