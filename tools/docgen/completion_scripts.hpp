#pragma once
// The three completion scripts. Each holds the command levels as data (subcommands and the
// options the parser accepts at that level) and a small walker that reads the words typed so far
// the way the parser does: global options at every level, an option's value is never a word
// starting with '-', a once-only option is not offered again at its level.
#include <string>
#include <vector>

#include "docgen/command_view.hpp"

namespace qv::docgen {

std::string bash_completion(const std::vector<LevelView>& levels);
std::string zsh_completion(const std::vector<LevelView>& levels);
std::string fish_completion(const std::vector<LevelView>& levels);

}  // namespace qv::docgen
