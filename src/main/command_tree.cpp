// The root of the command tree: name, about text, the global options (four shown in help, the
// rest hidden) and the top-level commands in help order.
#include <array>

#include "main/command_groups.hpp"
#include "main/command_payload.hpp"

namespace qv {

namespace {

constexpr std::array kGlobalOptions = {
    FlagSpec{.name = "port", .placeholder = "PORT", .kind = FlagKind::U16,
             .help = "httpServer port (auto-detected via IPC pipe by default)"},
    FlagSpec{.name = "api-key", .placeholder = "API_KEY", .kind = FlagKind::Text,
             .help = "API Key (Bearer Token), can also be set via QV_API_KEY env var", .secret = true},
    FlagSpec{.name = "timeout", .placeholder = "TIMEOUT", .kind = FlagKind::U64,
             .help = "Request timeout in seconds", .default_value = "15"},
    FlagSpec{.name = "json-data", .placeholder = "JSON_DATA", .kind = FlagKind::Text,
             .help = "Optional raw JSON payload; commands with dedicated flags may merge them into this body",
             .hidden_alias = "json"},
    // Hidden: documented in the README and the man page, never in help or tips.
    FlagSpec{.name = "json-file", .placeholder = "PATH", .kind = FlagKind::Text,
             .help = "Read the raw JSON payload from a file ('-': standard input), in place of --json-data",
             .hidden = true},
    FlagSpec{.name = "dry-run", .kind = FlagKind::Switch,
             .help = "Print the request that would be sent, key redacted, and send nothing", .hidden = true},
    FlagSpec{.name = "fail", .kind = FlagKind::Switch,
             .help = "Exit with status 3 when the answer's HTTP status is 400 or higher", .hidden = true},
    FlagSpec{.name = "wait", .placeholder = "SECONDS", .kind = FlagKind::U64,
             .help = "Keep trying for up to SECONDS while the desktop application is not up yet", .hidden = true},
};

}  // namespace

std::span<const FlagSpec> global_options() { return kGlobalOptions; }

const CommandSpec& command_tree() {
  static const std::array top = {
      status_command(),
      login_command(),
      CommandSpec{.name = "env", .variant = "Env", .about = "Browser environment management",
                  .subcommands = env_subcommands(), .build = build_env_payload},
      CommandSpec{.name = "cloudphone", .variant = "Cloudphone", .about = "Cloud phone management",
                  .subcommands = cloudphone_subcommands(), .build = build_cloudphone_payload},
      // The GET routes of these four groups send no body.
      CommandSpec{.name = "group", .variant = "Group", .about = "Group management",
                  .subcommands = group_subcommands(), .get_drops_body = true, .build = build_group_payload},
      CommandSpec{.name = "tag", .variant = "Tag", .about = "Tag management",
                  .subcommands = tag_subcommands(), .get_drops_body = true, .build = build_tag_payload},
      CommandSpec{.name = "proxy", .variant = "Proxy", .about = "Proxy management",
                  .subcommands = proxy_subcommands(), .get_drops_body = true, .build = build_proxy_payload},
      CommandSpec{.name = "schedule", .variant = "Schedule", .about = "Cloud Phone Schedules management",
                  .subcommands = schedule_subcommands(), .get_drops_body = true, .build = build_schedule_payload},
  };
  static const CommandSpec root{
      .name = kProgramName,
      .variant = "Cli",
      .about = "Quorvanta CLI - Lightweight Local API command-line tool",
      .subcommands = top,
  };
  return root;
}

}  // namespace qv
