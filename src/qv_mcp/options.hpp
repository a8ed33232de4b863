#pragma once
// The server's own command line: gating, the application's address and key, and the usual
// help and version. Rows of a tree of its own, read by the command-line parser.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/parser.hpp"
#include "mcp/server_settings.hpp"

namespace qv::mcp {

// Where and for whom --http serves, as the command line gave it.
struct HttpListen {
  std::string host = "127.0.0.1";            // an address literal; an IPv6 one without its brackets
  unsigned short port = 0;                   // 0: a free one
  std::vector<std::string> allowed_hosts;    // --allowed-hosts: Host values besides loopback
  std::vector<std::string> allowed_origins;  // --allowed-origins: Origin values besides loopback
  bool no_token = false;                     // --no-token
};

// What a transport serves with, and what only the command line has.
struct ServerOptions : ServerSettings {
  bool print_tools = false;
  std::vector<std::string_view> secret_values;  // views into the arguments, to wipe from argv
  std::optional<HttpListen> http;               // --http: Streamable HTTP instead of stdio
};

// The server's tree: a root that runs itself, with the plain conventions, whose options are
// its rows: the gating ones, then qv-cli's --port, --api-key and --timeout rows as they are.
// The help and the man page list them.
const CommandSpec& server_tree();

// The options, or help or version on stdout (exit 0), or a usage error on stderr (exit 2).
std::variant<ServerOptions, Display> parse_server_options(std::span<const std::string_view> args);

}  // namespace qv::mcp
