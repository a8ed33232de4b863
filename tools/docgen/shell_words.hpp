#pragma once
// Pieces the three completion scripts share: quoting and the one-word form of an option.
#include <string>
#include <string_view>

#include "docgen/command_view.hpp"

namespace qv::docgen {

// 'text' for bash and zsh: a quote inside becomes '\''.
std::string posix_quote(std::string_view text);

// 'text' for fish: a quote or a backslash inside is escaped with a backslash.
std::string fish_quote(std::string_view text);

// name:canonical:short:value:repeatable:offered, as the scripts' walkers read it. The
// canonical name is what "given once at this level" is judged by.
std::string option_word(const OptionView& option);

// name:about and option_word:help, the entries the zsh and fish scripts keep (unquoted).
std::string described(std::string_view name, std::string_view about);
std::string described(const OptionView& option);

// "env start" for the level's case label in the scripts; "" for the root.
inline std::string level_key(const LevelView& level) { return level.words(); }

// One line of text, for descriptions shown beside a candidate.
std::string one_line(std::string_view text);

}  // namespace qv::docgen
