#include "docgen/command_view.hpp"

#include "cli/help.hpp"
#include "commands/command_tree.hpp"

namespace qv::docgen {

namespace {

OptionView view_of(const FlagSpec& flag) {
  OptionView view;
  view.name = std::string(flag.name);
  view.short_name = flag.short_name;
  view.offered = !flag.hidden;
  view.help = std::string(flag.help);
  view.flag = &flag;
  return view;
}

OptionView builtin(std::string_view name, char short_name, std::string_view help) {
  OptionView view;
  view.name = std::string(name);
  view.short_name = short_name;
  view.help = std::string(help);
  return view;
}

// The parser's view of one level: the command's own flags, then the global options it does not
// declare itself (login's --api-key is the global one), then --help and, at the root, --version.
std::vector<OptionView> options_at(const CommandSpec& command, bool is_root) {
  std::vector<const FlagSpec*> flags;
  for (const FlagSpec& flag : command.flags) flags.push_back(&flag);
  for (const FlagSpec& flag : global_options()) {
    if (!declares_global(command_tree(), command, flag)) flags.push_back(&flag);
  }
  std::vector<OptionView> options;
  for (const FlagSpec* flag : flags) options.push_back(view_of(*flag));
  options.push_back(builtin("help", 'h', kHelpOptionAbout));
  if (is_root) options.push_back(builtin("version", 'V', kVersionOptionAbout));
  for (const FlagSpec* flag : flags) {
    if (flag->hidden_alias.empty()) continue;
    OptionView alias = view_of(*flag);
    alias.name = std::string(flag->hidden_alias);
    alias.short_name = 0;
    alias.offered = false;
    options.push_back(alias);
  }
  return options;
}

void collect(std::vector<const CommandSpec*> path, std::vector<LevelView>& out) {
  out.push_back(LevelView{path, options_at(*path.back(), path.size() == 1)});
  for (const CommandSpec& sub : path.back()->subcommands) {
    path.push_back(&sub);
    collect(path, out);
    path.pop_back();
  }
}

}  // namespace

std::string LevelView::words() const {
  std::string text;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += path[i]->name;
  }
  return text;
}

std::vector<LevelView> command_levels(const CommandSpec& root) {
  std::vector<LevelView> levels;
  collect({&root}, levels);
  return levels;
}

}  // namespace qv::docgen
