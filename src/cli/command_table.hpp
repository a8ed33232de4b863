#pragma once
// The command tree as data. One CommandSpec per command, its route included; the parser, the
// help, the flag object, the payload rules and the endpoint list all read these entries, so
// adding a command is adding an entry. What a row leaves out follows from its name (see
// flag_placeholder, flag_json_key, command_action).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/build_failure.hpp"
#include "cli/table_rows.hpp"
#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

enum class FlagKind : std::uint8_t {
  Text,  // any UTF-8 text, the empty text included -> JSON string
  Bool,  // exactly "true" or "false" -> JSON boolean
  U8,    // ASCII digits only, range-checked -> JSON number
  U16,
  U32,
  U64,
  TextList,  // repeatable, one value per occurrence -> JSON array of strings
  U8List,    // repeatable -> JSON array of numbers
  U64List,
  Checked,  // text run through FlagSpec::check, which yields the stored JSON value or a reason
  Switch,   // takes no value: given means true; "--flag=value" is a usage error
};

// When the generic flag object writes a flag's key.
enum class Written : std::uint8_t {
  WhenGiven,  // the plain rule: an absent flag writes nothing
  Always,     // written as null when the flag is absent
  ByRule,     // never by the flag object; a post-assembly rule or an assembler uses the value
  Never,      // the flag has no key at all (a global option, a refused command's flags)
};

using ValueCheck = Result<Json> (*)(std::string_view text);

// A global option's row writes its value into its own field of the program's run-level options:
// the program defines that type and reads a run's option values through the rows; the framework
// only carries the values (Invocation::option_values) and never looks into the type.
struct Cli;
using StoreOption = void (*)(Cli& cli, const Json& value);

// The placeholder of the boolean flags that show the two accepted words instead of a name.
inline constexpr std::string_view kBoolWords = "true|false";

// Where a global option may stand, for the options of a batch's own command line (which runs a
// batch and names no command).
enum class BatchOnly : std::uint8_t {
  No,
  Runs,   // its word makes the command line a batch line; beside a command it is refused
  Tunes,  // how the batch runs: refused on a command line that runs none
};

// What a global option's row says of the other options and of batch lines.
struct OptionFacts {
  // The options this one may not be given with, at whatever levels: one statement a pair, read
  // both ways. The message names this one first; completion offers neither once the other is given.
  std::span<const std::string_view> excludes = {};
  BatchOnly batch = BatchOnly::No;
  // It gives the command's body: a batch line refuses it, each item giving its own.
  bool body_source = false;
};

// What a flag's value is, where something other than the parser acts on it; the kind says only
// how the value is spelled. Completion offers file names for a path; a tool bounds a port and
// takes a 64-bit identifier as a string of digits; a cut answer points at the members that ask a
// listing for less. Bits, since one value can be two of these: an identifier that filters a list.
enum class ValueIs : std::uint8_t {
  plain = 0,
  path = 1 << 0,        // names a file, so file names are offered for it (a Text flag)
  port = 1 << 1,        // a TCP port, at most 65535 (an integer kind)
  identifier = 1 << 2,  // a record's 64-bit identifier (U64, U64List)
  page = 1 << 3,        // which page of a listing, or how long a page is
  filter = 1 << 4,      // narrows what a listing lists
};

constexpr ValueIs operator|(ValueIs a, ValueIs b) {
  return static_cast<ValueIs>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

struct FlagSpec {
  std::string_view name;              // long name without "--"
  char short_name = 0;                // 0: none
  std::string_view placeholder = {};  // empty: the name in UPPER_SNAKE (see flag_placeholder)
  FlagKind kind = FlagKind::Text;
  ValueIs is = ValueIs::plain;     // what the value means to completion and to the tools
  std::string_view help = {};      // empty: help shows the flag without text
  std::string_view json_key = {};  // empty: the name in camelCase (see flag_json_key)
  Written written = Written::WhenGiven;
  std::string_view hidden_alias = {};   // accepted, never shown in help
  std::string_view default_value = {};  // used when no level gives the option; shown in help
  ValueCheck check = nullptr;           // for FlagKind::Checked
  bool secret = false;                  // the value is wiped from argv once parsed
  bool hidden = false;                  // accepted, never shown in help, offered in a tip or by completions
  StoreOption store = nullptr;          // global options only: the program's field the value goes to
  OptionFacts option = {};              // global options only: what it excludes, where it may stand
  // What a tool argument's description says, where `help` is empty or speaks of the command
  // line (flags, repeating them); empty: `help`.
  std::string_view meaning = {};
};

// Whether the flag's value is `what` (among what else it is).
constexpr bool value_is(const FlagSpec& flag, ValueIs what) {
  return (static_cast<std::uint8_t>(flag.is) & static_cast<std::uint8_t>(what)) != 0;
}

// What help shows inside <...>: the row's own placeholder, else the name in UPPER_SNAKE
// ("env-id" -> "ENV_ID"). Booleans that show "true|false" say so in their row.
std::string flag_placeholder(const FlagSpec& flag);

// The key the flag writes in the body: the row's own key, else the name in camelCase
// ("env-id" -> "envId"). Empty when the flag writes no key (Written::Never).
std::string flag_json_key(const FlagSpec& flag);

// The values the user gave for one command's flags, by index into CommandSpec::flags.
// Lists hold a JSON array; absent flags hold nothing.
struct FlagValues {
  std::vector<std::optional<Json>> values;

  const Json* get(std::size_t index) const;
};

// The two shorthands of the flag tables: a shared flag under a help text of its own, and one
// table made of two (a command's own flags followed by a shared set).
constexpr FlagSpec with_help(FlagSpec flag, std::string_view help) {
  flag.help = help;
  return flag;
}

// A shared flag under a tool argument description of its own.
constexpr FlagSpec with_meaning(FlagSpec flag, std::string_view meaning) {
  flag.meaning = meaning;
  return flag;
}

// A shared flag as one of the filters of the listing whose table it is in.
constexpr FlagSpec as_filter(FlagSpec flag) {
  flag.is = flag.is | ValueIs::filter;
  return flag;
}

template <std::size_t N, std::size_t M>
constexpr std::array<FlagSpec, N + M> joined(const std::array<FlagSpec, N>& first,
                                             const std::array<FlagSpec, M>& second) {
  std::array<FlagSpec, N + M> all{};
  std::copy(first.begin(), first.end(), all.begin());
  std::copy(second.begin(), second.end(), all.begin() + N);
  return all;
}

struct CommandSpec;

// What a post-assembly rule, an assembler or a path completion sees of the running command.
struct BuildContext {
  const CommandSpec& command;  // the subcommand ("start"), or the top-level command itself
  const FlagValues& flags;
  std::optional<std::string_view> body_text;  // the body's text as an option gave it
  std::string label;                          // "env set-group"
  // A JSON value given in the body text's place, had ahead where the text would be parsed (a
  // body file's content, a tool call's arguments); the assembly moves it out.
  Json* given_value = nullptr;

  const Json* flag(std::string_view name) const;
};

// The one builder signature: a body from the running command, or why there is none.
using Assembler = Result<Json, BuildFailure> (*)(const BuildContext& ctx);
using CustomRule = std::optional<BuildFailure> (*)(const BuildContext& ctx, Json& body);
using PathCompletion = Result<std::string, BuildFailure> (*)(const BuildContext& ctx, std::string_view route_path,
                                                             const Json& body);

enum class RuleKind : std::uint8_t {
  DefaultNumber,         // key, number
  DefaultTrue,           // key
  MergeFlag,             // key, flag: merge_object_field with the flag's value when given
  RequirePresent,        // key; the message names the flag that writes the key
  RequireNonEmptyArray,  // key; likewise
  Custom,                // fn
};

// One post-assembly rule. Rules run in order after the body has been checked to be an object.
struct Rule {
  RuleKind kind;
  std::string_view key = {};
  std::uint64_t number = 0;
  std::string_view flag = {};  // MergeFlag: the flag whose value is merged
  CustomRule fn = nullptr;
};

constexpr Rule default_number_rule(std::string_view key, std::uint64_t n) { return {RuleKind::DefaultNumber, key, n}; }
constexpr Rule default_true_rule(std::string_view key) { return {RuleKind::DefaultTrue, key}; }
constexpr Rule merge_flag_rule(std::string_view key, std::string_view flag) {
  return {RuleKind::MergeFlag, key, 0, flag};
}
constexpr Rule require_present_rule(std::string_view key) { return {RuleKind::RequirePresent, key}; }
constexpr Rule require_non_empty_array_rule(std::string_view key) { return {RuleKind::RequireNonEmptyArray, key}; }
constexpr Rule custom_rule(CustomRule fn) { return {RuleKind::Custom, {}, 0, {}, fn}; }

// What a command does to the application's data. Tool lists gate on it and derive their hints
// from it; a command that may lose data the user cannot get back destroys.
enum class Effect : std::uint8_t {
  Unset,     // groups; every command row sets one (a table test keeps this true)
  Reads,     // looks only
  Changes,   // creates, edits, starts or stops; nothing is lost
  Destroys,  // deletes, clears, wipes, or runs arbitrary code
};

// What counts as giving one member of a one-of.
enum class OneOfGiven : std::uint8_t {
  present,          // the member is there and not null ("" is given)
  non_empty_array,  // the member is a non-empty array
};

// Members of which a call must give one (or, `exactly_one`, one and no more). A tool call is held
// to it before anything is built, a member given when present and not null. The one-shot command
// holds the assembled body to it (so a given body text counts like a flag) where `command_line`
// says what counts there, before the row's rules; without it the command leaves the choice to the
// API.
struct OneOf {
  std::span<const std::string_view> members = {};
  bool exactly_one = false;
  std::optional<OneOfGiven> command_line = std::nullopt;
};

// The plainer command-line conventions of a program of one level (qv-mcp), whose messages the
// configurations that start it are written against; where they differ from qv-cli's: a repeated
// option's last value wins; a word starting with '-' is never a value, a lone "-" included;
// arguments are taken as bytes, unchecked for UTF-8; a message quotes the word as given, names
// an option without its placeholder (two that exclude each other: "'--a' cannot be used with
// '--b'"), offers no tip, and closes with a blank line and "For more information, try
// '--help'."; help is the program's own text.
struct PlainUsage {
  std::string (*help)(const CommandSpec& root);
};

// What only a command's tool reads of its row.
struct ToolFacts {
  // The tool's name for a person picking it from a client's list: a few words, set for every
  // command that is a tool.
  std::string_view title = {};
  // What a tool's description says in the place of `about` and `after_help`, which are written
  // for the command line: what the command does, in a sentence or two. Empty: `about`.
  std::string_view summary = {};
  Effect effect = Effect::Unset;
  // Members a rule of the command's own requires (a custom rule, a path completion), named
  // for its tool's schema.
  std::span<const std::string_view> required = {};
  // The body members a command that takes its body whole (no flags) is known to take: published
  // in its tool's schema only; the command line still takes them in the body text.
  std::span<const FlagSpec> body_members = {};
  // One of the handful of tools a session starts with: a client that loads the other tools'
  // schemas only when asked still offers this one from the start.
  bool always_loaded = false;
};

// What only the root reads: the program's own facts.
struct RootFacts {
  // The options every level accepts (the global options), each row writing its own field of
  // the program's run-level options, if it has one. A root without subcommands runs itself.
  std::span<const FlagSpec> options = {};
  // Set for a program that keeps the plain conventions.
  const PlainUsage* plain_usage = nullptr;
  std::string_view version = {};  // what --version prints after the program's name
};

struct CommandSpec {
  std::string_view name;
  std::string_view about = {};
  std::string_view after_help = {};
  std::string_view method = "POST";  // the route: the API operation the command calls
  std::string_view path = {};        // empty: no route (a group). Ending in "/": complete_path appends
  std::span<const FlagSpec> flags = {};
  TableRows<CommandSpec> subcommands = {};  // non-empty: a group
  std::span<const Rule> rules = {};         // non-empty: the body must be a JSON object
  bool fixed_action = false;                // the flag object carries "action": command_action(command)
  bool get_drops_body = false;              // group: a GET route sends no body
  bool no_body = false;                     // sends no body and never reads the body text
  Assembler assemble = nullptr;             // replaces the generic assembly
  PathCompletion complete_path = nullptr;   // appends to the route's path once the body is final
  std::string_view refusal = {};            // non-empty: refused with this message, exit 1
  ToolFacts tool = {};
  RootFacts program = {};  // the root only
  OneOf one_of = {};

  bool is_group() const { return !subcommands.empty(); }
};

// The action name a fixed_action command writes: its name in UpperCamel ("create-once-task"
// -> "CreateOnceTask").
std::string command_action(const CommandSpec& command);

// A command flag named like a global option (or its hidden alias) is that option under the
// command's own help text: one value, at once the flag's and the option's.
// Its index in the root's options, if it is one. The parser, the help and the docs all ask this.
std::optional<std::size_t> global_option_named(const CommandSpec& root, std::string_view name);
// The root's option that runs a batch (BatchOnly::Runs), as an index into its options.
std::optional<std::size_t> batch_option(const CommandSpec& root);
// Whether `command` declares a flag that is the global option `option`, shown in its place.
bool declares_global(const CommandSpec& root, const CommandSpec& command, const FlagSpec& option);

// A GET route of a group that sends no body with GET: the body is built and checked, not sent.
constexpr bool drops_body(const CommandSpec& group, const CommandSpec& command) {
  return group.get_drops_body && command.method == "GET";
}

}  // namespace qv
