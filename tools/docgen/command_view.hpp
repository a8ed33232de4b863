#pragma once
// The command tree as the completion scripts and the man page see it: every command level with
// the options the parser accepts there, in help order.
#include <string>
#include <vector>

#include "cli/command_table.hpp"

namespace qv::docgen {

// What the word after an option is. The letters are what the completion scripts store.
enum class ValueClass : char {
  None = 'n',  // the option takes no value (--help)
  Bool = 'b',  // true or false
  Path = 'f',  // a file name
  Text = 't',  // anything else: nothing to offer
};

struct OptionView {
  std::string name;        // long name without "--"
  std::string canonical;   // the option this name sets; differs from name for a hidden alias
  char short_name = 0;     // 0: none
  ValueClass value = ValueClass::Text;
  bool repeatable = false;
  bool offered = true;     // false: accepted, never offered (hidden options and hidden aliases)
  std::string help;
  const FlagSpec* flag = nullptr;  // nullptr for the parser's own --help and --version
};

struct LevelView {
  std::vector<const CommandSpec*> path;  // root first
  std::vector<OptionView> options;       // own flags, global options, --help, --version; aliases last

  const CommandSpec& command() const { return *path.back(); }
  std::string words() const;             // "env start"; empty for the root
};

// Every level of a tree (the tool's own by default): the root, then depth first in help order.
std::vector<LevelView> command_levels(const CommandSpec& root = command_tree());

ValueClass value_class(const FlagSpec& flag);

// The subcommand the parser adds to every group, with its help line.
inline constexpr std::string_view kHelpCommand = "help";
inline constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";

}  // namespace qv::docgen
