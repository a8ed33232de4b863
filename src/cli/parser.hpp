#pragma once
// Our own table-driven command-line parser: every option takes exactly one value, there are
// no positionals, and the command table drives it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>  // an Invocation holds the parsed values

#include "cli/command_table.hpp"
#include "cli/global_options.hpp"
#include "common/exit_status.hpp"

namespace qv {

// A parsed run: the options and one command with its flag record.
struct Invocation {
  Cli cli;
  const CommandSpec* group = nullptr;    // top-level command
  const CommandSpec* command = nullptr;  // its subcommand, or the top-level command itself
  FlagValues flags;
  // The values of secret flags as given, viewing the parsed arguments (for wiping them there).
  std::vector<std::string_view> secret_values;

  bool has_subcommand() const { return group != command; }
  std::string key() const;    // "env.start", "status"
  std::string label() const;  // "env start"
};

// Help, version or a usage error: the text, where it goes and the exit status.
struct Display {
  std::string text;
  bool to_stderr = false;
  ExitStatus exit_status = Exit::ok;
  std::string message;  // a usage error's own words, without "error: " and the tips around them
};

using ParseResult = std::variant<Invocation, Display>;

// args excludes the program name; program is the name shown in usage and help lines.
// The tree is the program's own unless a test hands in another.
ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program,
                               const CommandSpec& root = command_tree());

}  // namespace qv
