#pragma once
// The hidden completion entry point: `qv-cli __complete INDEX [WORD...]` prints what the shell
// may offer at word INDEX and nothing else. No IPC, no network, no file read: a Tab press.
#include <span>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"
#include "qv_cli/report.hpp"

namespace qv {

// args: what follows the hidden first argument. Prints the answer (see completion_text) and
// returns 0; a malformed INDEX is a usage error (2) with a line on the error descriptor.
ExitStatus answer_completion(std::span<const std::string_view> args, const OutputSink& sink,
                             const CommandSpec& root = command_tree());

}  // namespace qv
