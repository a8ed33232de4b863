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

namespace qv {

// The global options, the deepest level that gave one winning.
struct Cli {
  std::optional<std::uint16_t> port;
  std::optional<std::string> api_key;
  std::uint64_t timeout = 0;  // always set by the parser; the default is in the --timeout row
  std::optional<std::string> json_data;
  // The hidden options.
  std::optional<std::string> json_file;  // --json-file PATH ("-": standard input)
  bool dry_run = false;                  // --dry-run
  bool fail = false;                     // --fail
  std::uint64_t wait = 0;                // --wait SECONDS
};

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
  int exit_status = 0;
  std::string message;  // a usage error's own words, without "error: " and the tips around them
};

using ParseResult = std::variant<Invocation, Display>;

// args excludes the program name; program is the name shown in usage and help lines.
// The tree is the program's own unless a test hands in another.
ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program,
                               const CommandSpec& root = command_tree());

// Where the words before a cursor leave the parser, for completion: it offers only what the
// parser would take next.
struct PartialParse {
  bool refused = false;  // the parser refuses these words, or stops at one (--help, --version)
  std::vector<const CommandSpec*> path;   // root first: the level reached, or after `help` the commands named
  bool after_help = false;                // after the help subcommand only command names follow
  const FlagSpec* awaiting = nullptr;     // the last word is an option whose value comes next
  std::vector<const FlagSpec*> options;   // what an option word may give next, hidden rows included
};

PartialParse parse_partial(std::span<const std::string_view> words, const CommandSpec& root = command_tree());

}  // namespace qv
