#pragma once
// The command tree as data. One CommandSpec per command; the parser, the help, the flag
// object and the payload rules all read these entries, so adding a command is adding an entry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

enum class FlagKind : std::uint8_t {
  Text,      // any UTF-8 text, the empty text included -> JSON string
  Bool,      // exactly "true" or "false" -> JSON boolean
  U8,        // ASCII digits only, range-checked -> JSON number
  U16,
  U32,
  U64,
  TextList,  // repeatable, one value per occurrence -> JSON array of strings
  U8List,    // repeatable -> JSON array of numbers
  U64List,
  Checked,   // text run through FlagSpec::check, which yields the stored JSON value or a reason
};

// When the generic flag object writes a flag's key.
enum class Written : std::uint8_t {
  WhenGiven,  // the plain rule: an absent flag writes nothing
  Always,     // written as null when the flag is absent
  ByRule,     // never by the flag object; a post-assembly rule or an assembler uses the value
};

using ValueCheck = Result<Json> (*)(std::string_view text);

struct FlagSpec {
  std::string_view name;         // long name without "--"
  char short_name = 0;           // 0: none
  std::string_view placeholder;  // shown as <PLACEHOLDER>
  FlagKind kind = FlagKind::Text;
  std::string_view help;         // empty: help shows the flag without text
  std::string_view json_key;     // key in the flag object (empty: none)
  Written written = Written::WhenGiven;
  std::string_view hidden_alias = {};  // accepted, never shown in help
  std::string_view default_value = {}; // used when no level gives the option; shown in help
  ValueCheck check = nullptr;          // for FlagKind::Checked
};

// The values the user gave for one command's flags, by index into CommandSpec::flags.
// Lists hold a JSON array; absent flags hold nothing.
struct FlagValues {
  std::vector<std::optional<Json>> values;

  const Json* get(std::size_t index) const;
};

// Shorthands for flag tables.
constexpr FlagSpec with_help(FlagSpec flag, std::string_view help) {
  flag.help = help;
  return flag;
}

// The key is written as null when the flag is absent, so it also replaces a --json-data value.
constexpr FlagSpec always_written(FlagSpec flag) {
  flag.written = Written::Always;
  return flag;
}

struct CommandSpec;

// What a post-assembly rule or an assembler sees of the running command.
struct BuildContext {
  const CommandSpec& group;    // the top-level command ("env")
  const CommandSpec& command;  // the subcommand ("start"), or the top-level command itself
  const FlagValues& flags;
  std::optional<std::string_view> json_data;
  std::string label;           // "env set-group"

  const Json* flag(std::string_view name) const;
};

using PayloadBuilder = Result<std::string> (*)(const BuildContext& ctx);
using CustomRule = std::optional<Error> (*)(const BuildContext& ctx, Json& body);
using Assembler = Result<std::string> (*)(const BuildContext& ctx);
using PathCompletion = Result<std::string> (*)(const BuildContext& ctx, std::string_view route_path,
                                               std::string_view body);

enum class RuleKind : std::uint8_t {
  DefaultNumber,          // key, number
  DefaultTrue,            // key
  MergeFlag,              // key, flag: merge_object_field with the flag's value when given
  RequirePresent,         // key, message
  RequireNonEmptyArray,   // key, message
  RequireTargetIds,       // -
  Custom,                 // fn
};

// One post-assembly rule. Rules run in order after the body has been checked to be an object.
struct Rule {
  RuleKind kind;
  std::string_view key = {};
  std::uint64_t number = 0;
  std::string_view text = {};  // message, or the flag name for MergeFlag
  CustomRule fn = nullptr;
};

constexpr Rule default_number_rule(std::string_view key, std::uint64_t n) {
  return {RuleKind::DefaultNumber, key, n};
}
constexpr Rule default_true_rule(std::string_view key) { return {RuleKind::DefaultTrue, key}; }
constexpr Rule merge_flag_rule(std::string_view key, std::string_view flag) {
  return {RuleKind::MergeFlag, key, 0, flag};
}
constexpr Rule require_present_rule(std::string_view key, std::string_view message) {
  return {RuleKind::RequirePresent, key, 0, message};
}
constexpr Rule require_non_empty_array_rule(std::string_view key, std::string_view message) {
  return {RuleKind::RequireNonEmptyArray, key, 0, message};
}
constexpr Rule require_target_ids_rule() { return {RuleKind::RequireTargetIds}; }
constexpr Rule custom_rule(CustomRule fn) { return {RuleKind::Custom, {}, 0, {}, fn}; }

struct CommandSpec {
  std::string_view name;
  std::string_view variant;      // name of the command value ("CreateQuick")
  std::string_view about;
  std::string_view after_help = {};
  std::span<const FlagSpec> flags = {};
  std::span<const CommandSpec> subcommands = {};  // non-empty: a group
  std::span<const Rule> rules = {};               // non-empty: the body must be a JSON object
  bool fixed_action = false;     // the flag object carries "action": <variant>
  bool get_drops_body = false;   // group: a GET route sends no body
  PayloadBuilder build = nullptr;         // top-level: the group's builder; none: no body at all
  Assembler assembler = nullptr;          // replaces the generic assembly
  PathCompletion complete_path = nullptr; // appends to the route's path once the body is final
  std::string_view refusal = {};          // non-empty: refused with this message, exit 1

  bool is_group() const { return !subcommands.empty(); }
};

// The root of the tree and the options every level accepts.
const CommandSpec& command_tree();
std::span<const FlagSpec> global_options();

inline constexpr std::string_view kProgramName = "qv-cli";
inline constexpr std::string_view kVersion = "0.1.0";

}  // namespace qv
