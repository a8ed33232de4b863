#pragma once
// The three completion scripts: shims that hand the words typed so far to the program's hidden
// completion entry point and give its answer to the shell's own machinery.
#include <string>

namespace qv::docgen {

std::string bash_completion();
std::string zsh_completion();
std::string fish_completion();

}  // namespace qv::docgen
