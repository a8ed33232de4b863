#include "qv_mcp/options.hpp"

#include <optional>
#include <utility>

#include "commands/command_tree.hpp"
#include "cli/command_table.hpp"
#include "cli/flag_value.hpp"
#include "cli/help.hpp"
#include "common/exit_status.hpp"
#include "qv_mcp/revisions.hpp"

namespace qv::mcp {

namespace {

constexpr std::string_view kUsageTip = "\n\nFor more information, try '--help'.\n";

Display usage_error(const std::string& message) { return {"error: " + message + std::string(kUsageTip), true, Exit::usage}; }

// Commas separate names; empty pieces are skipped.
std::vector<std::string> split_names(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view piece = list.substr(0, comma);
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

// The options qv-mcp shares with qv-cli read as qv-cli's rows do, default included.
std::string_view shared_help(std::string_view name) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const FlagSpec& option : global_options()) out.push_back(option_help(option));
    return out;
  }();
  return texts[*global_option_named(name)];
}

}  // namespace

std::span<const OptionSpec> option_specs() {
  static const OptionSpec kOptions[] = {
      {"read-only", 0, {}, "List only the tools that read"},
      {"allow-destructive", 0, {}, "Also list the tools that delete, clear or wipe data"},
      {"groups", 0, "LIST", "Only the tools of these command groups, comma-separated (env,tag)"},
      {"tools", 0, "LIST", "Only these tools, comma-separated (env_start,env_list)"},
      {"print-tools", 0, {}, "Print the tool list as JSON and exit"},
      {"port", 0, "PORT", shared_help("port")},
      {"api-key", 0, "API_KEY", shared_help("api-key")},
      {"timeout", 0, "TIMEOUT", shared_help("timeout")},
      {"help", 'h', {}, kHelpOptionAbout},
      {"version", 'V', {}, kVersionOptionAbout},
  };
  return kOptions;
}

std::string server_help() {
  std::string out =
      "Serves every qv-cli command as a tool for AI agents, over the Model Context Protocol (stdio)\n"
      "\n"
      "Usage: qv-mcp [OPTIONS]\n"
      "\n"
      "Options:\n";
  for (const OptionSpec& option : option_specs()) {
    std::string forms = option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
    forms += "--" + std::string(option.name);
    if (!option.placeholder.empty()) forms += " <" + std::string(option.placeholder) + ">";
    out += "  " + forms + std::string(forms.size() < 27 ? 27 - forms.size() : 1, ' ') + std::string(option.help) + "\n";
  }
  return out;
}

std::variant<ServerOptions, Display> parse_server_options(std::span<const std::string_view> args) {
  ServerOptions options;
  options.given.resize(global_options().size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view word = args[i];
    if (word == "-h" || word == "--help") return Display{server_help()};
    if (word == "-V" || word == "--version") return Display{render_version(kServerName)};
    if (!word.starts_with("--")) return usage_error("unexpected argument '" + std::string(word) + "'");
    std::string_view name = word.substr(2);
    std::optional<std::string_view> value;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const auto take_value = [&]() -> std::optional<std::string_view> {
      if (value) return value;
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) return args[++i];
      return std::nullopt;
    };
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : option_specs()) {
      if (candidate.name == name) spec = &candidate;
    }
    if (spec == nullptr || spec->short_name != 0) {
      return usage_error("unexpected argument '" + std::string(word) + "' found");
    }
    if (spec->placeholder.empty()) {
      if (value) return usage_error("unexpected value '" + std::string(*value) + "' for '--" + std::string(name) + "'");
      if (name == "read-only") options.gating.read_only = true;
      if (name == "allow-destructive") options.gating.allow_destructive = true;
      if (name == "print-tools") options.print_tools = true;
      continue;
    }
    const std::optional<std::string_view> given = take_value();
    if (!given) return usage_error("a value is required for '--" + std::string(name) + "' but none was supplied");
    if (name == "groups") {
      options.gating.groups = split_names(*given);
    } else if (name == "tools") {
      options.gating.tools = split_names(*given);
    } else {  // port, api-key, timeout: qv-cli's global options, read by their rows
      const std::size_t g = *global_option_named(name);
      const FlagSpec& row = global_options()[g];
      // A text row (--api-key) takes any value, so a secret is never echoed here.
      Result<Json> parsed = parse_flag_value(row, *given);
      if (!parsed) return usage_error("invalid value '" + std::string(*given) + "' for '--" + std::string(name) + "'");
      options.given[g] = std::move(parsed.value());
      if (row.secret) options.secret_values.push_back(*given);
    }
  }
  if (options.gating.read_only && options.gating.allow_destructive) {
    return usage_error("'--read-only' cannot be used with '--allow-destructive'");
  }
  if (auto failed = check_names(options.gating)) return usage_error(failed->message);
  return options;
}

}  // namespace qv::mcp
