#pragma once
// The command tree as the man page sees it: every command level with the options the parser
// accepts there, in help order.
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"

namespace qv::docgen {

struct OptionView {
  std::string name;     // long name without "--"
  char short_name = 0;  // 0: none
  bool offered = true;  // false: accepted, never offered (hidden options and hidden aliases)
  std::string help;
  const FlagSpec* flag = nullptr;  // nullptr for the parser's own --help and --version
};

struct LevelView {
  std::vector<const CommandSpec*> path;  // root first
  std::vector<OptionView> options;       // own flags, global options, --help, --version; aliases last

  const CommandSpec& command() const { return *path.back(); }
  std::string words() const;  // "env start"; empty for the root
};

// Every level of a tree (the tool's own by default): the root, then depth first in help order.
std::vector<LevelView> command_levels(const CommandSpec& root = command_tree());

}  // namespace qv::docgen
