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
#include "common/exit_status.hpp"

namespace qv {

// Global option values, by index into the root's options; empty where there is none.
using GivenOptions = std::vector<std::optional<Json>>;

// A parsed run: the options and one command with its flag record.
struct Invocation {
  // Each of the root's options as it holds for this run: the deepest level's value, else the
  // outer options', else the row's default. The program reads them through the rows' `store`.
  GivenOptions option_values;
  const CommandSpec* group = nullptr;    // top-level command
  const CommandSpec* command = nullptr;  // its subcommand, or the top-level command itself
  FlagValues flags;
  // A body given as a value (a tool call's arguments), never by the parser: it plays the body
  // text's part with the same meaning, the value the text would have been read to.
  std::optional<Json> json_value;
  // A root that runs itself (no subcommands): its options as given, by index into the root's
  // options, defaults not applied. Empty when a command below the root runs.
  GivenOptions options;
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
// `root` is the tree: its subcommands and, in its program's options, the global rows; a root
// without subcommands is itself the command (no arguments run it), and its plain_usage, if set,
// holds.
// `outer` (a batch line's options) acts as a level above the root: its values count where no
// level of `args` gives the option.
[[nodiscard]] ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program,
                                             const CommandSpec& root, const GivenOptions* outer = nullptr);

// A usage error in the plain conventions (PlainUsage), for a program's own checks after the parse.
[[nodiscard]] Display plain_usage_error(const std::string& message);

// A command line that runs a batch: global options only, no command.
struct BatchLine {
  GivenOptions option_values;  // as an Invocation's: the line's options, defaults applied
  GivenOptions given;          // what every item inherits: the line's options but the batch-only ones
  std::vector<std::string_view> secret_values;
};

// Nothing when no word of `args` is the option that runs a batch (BatchOnly::Runs); else the
// batch line, or help, version or a usage error. A word that is that option is always the
// option: a value never starts with "--".
[[nodiscard]] std::optional<std::variant<BatchLine, Display>> parse_batch_line(std::span<const std::string_view> args,
                                                                               std::string_view program,
                                                                               const CommandSpec& root);

// True when a word is the root's option that runs a batch (alone or with "=value").
[[nodiscard]] bool is_batch_word(const CommandSpec& root, std::string_view word);

// Where the words before a cursor leave the parser, for completion: it offers only what the
// parser would take next.
struct PartialParse {
  bool refused = false;                  // the parser refuses these words, or stops at one (--help, --version)
  std::vector<const CommandSpec*> path;  // root first: the level reached, or after `help` the commands named
  bool after_help = false;               // after the help subcommand only command names follow
  const FlagSpec* awaiting = nullptr;    // the last word is an option whose value comes next
  std::vector<const FlagSpec*> options;  // what an option word may give next, hidden rows included
};

[[nodiscard]] PartialParse parse_partial(std::span<const std::string_view> words, const CommandSpec& root);

}  // namespace qv
