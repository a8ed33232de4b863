#pragma once
// Help and version texts, generated from the command table.
#include <span>
#include <string>
#include <string_view>

#include "cli/command_table.hpp"

namespace qv {

// The lines help shows for what the parser adds to every command; completions show them too.
inline constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";
inline constexpr std::string_view kHelpOptionAbout = "Print help";
inline constexpr std::string_view kVersionOptionAbout = "Print version";

// path: root first, then each command down to the one whose help is shown.
std::string render_help(std::span<const CommandSpec* const> path, std::string_view program);

// "qv-cli env start": the program as invoked and the command names below the root.
std::string command_path_text(std::span<const CommandSpec* const> path, std::string_view program);

// The program as invoked, then the version its root row declares.
std::string render_version(std::string_view program, std::string_view version);

// An option's help text as its help line shows it: " [default: ...]" added when it has one.
std::string option_help(const FlagSpec& flag);

}  // namespace qv
