// The root of the command tree: name, about text, the global options and the top-level
// commands in help order.
#include <array>

#include "main/command_table.hpp"

namespace qv {

namespace {

// Found by name wherever they are read; a new option is one more row.
constexpr std::array kGlobalOptions = {
    FlagSpec{.name = "port", .kind = FlagKind::U16, .help = "httpServer port (auto-detected via IPC pipe by default)",
             .written = Written::Never},
    FlagSpec{.name = "api-key", .help = "API Key (Bearer Token), can also be set via QV_API_KEY env var",
             .written = Written::Never},
    FlagSpec{.name = "timeout", .kind = FlagKind::U64, .help = "Request timeout in seconds",
             .written = Written::Never, .default_value = "15"},
    FlagSpec{.name = "json-data",
             .help = "Optional raw JSON payload; commands with dedicated flags may merge them into this body",
             .written = Written::Never, .hidden_alias = "json"},
};

}  // namespace

std::span<const FlagSpec> global_options() { return kGlobalOptions; }

const CommandSpec& command_tree() {
  // Made on first use: the entries of the group files are copied in.
  static const std::array top = {service::kStatus, service::kLogin, env::kGroup,   cloudphone::kGroup,
                                 group::kGroup,    tag::kGroup,      proxy::kGroup, schedule::kGroup};
  static const CommandSpec root{
      .name = kProgramName,
      .about = "Quorvanta CLI - Lightweight Local API command-line tool",
      .subcommands = top,
  };
  return root;
}

}  // namespace qv
