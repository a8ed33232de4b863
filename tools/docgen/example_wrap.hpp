#pragma once
// Long example command lines folded to fit a man page read at 80 columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::docgen {

// Each line of `text` that runs a command (optional blanks, then "qv-cli ") and is longer than
// `width` becomes several, each at most `width` long where the words allow: the command goes on
// after " \" on the next line, indented two more. A single-quoted JSON word too long for a line
// is broken after a comma between members, inside the quotes, so the shell passes a newline and
// blanks there, which JSON reads as white space. Other lines stay as they are.
std::string wrap_command_lines(std::string_view text, std::size_t width);

}  // namespace qv::docgen
