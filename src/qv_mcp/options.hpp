#pragma once
// The server's own command line: gating, the application's address and key, and the usual
// help and version.
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/parser.hpp"
#include "qv_mcp/gating.hpp"

namespace qv::mcp {

struct ServerOptions {
  Gating gating;
  GivenOptions given;  // --port, --api-key and --timeout, by index into global_options()
  bool print_tools = false;
  std::vector<std::string_view> secret_values;  // views into the arguments, to wipe from argv
};

// The options as data: the help and the man page list them from here.
struct OptionSpec {
  std::string_view name;              // long name without "--"
  char short_name = 0;
  std::string_view placeholder = {};  // empty: a switch
  std::string_view help;
};
std::span<const OptionSpec> option_specs();

// The options, or help or version on stdout (exit 0), or a usage error on stderr (exit 2), as
// qv-cli shows them.
std::variant<ServerOptions, Display> parse_server_options(std::span<const std::string_view> args);

std::string server_help();

}  // namespace qv::mcp
