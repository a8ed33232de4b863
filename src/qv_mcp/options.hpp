#pragma once
// The server's own command line: gating, the application's address and key, and the usual
// help and version. Rows of a tree of its own, read by the command-line parser.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/parser.hpp"
#include "mcp/server_settings.hpp"

namespace qv::mcp {

// What a transport serves with, and what only the command line has.
struct ServerOptions : ServerSettings {
  bool print_tools = false;
  std::vector<std::string_view> secret_values;  // views into the arguments, to wipe from argv
};

// The server's tree: a root that runs itself, with the plain conventions, whose options are
// its rows: the gating ones, then qv-cli's --port, --api-key and --timeout rows as they are.
// The help and the man page list them.
const CommandSpec& server_tree();

// The options, or help or version on stdout (exit 0), or a usage error on stderr (exit 2).
std::variant<ServerOptions, Display> parse_server_options(std::span<const std::string_view> args);

}  // namespace qv::mcp
