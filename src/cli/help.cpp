/*
 * Builds help and version texts as strings from the command table. render_help describes the last
 * command of a path and takes the global options from the first, the root. It gathers two-column
 * rows for each section, and append_rows aligns them once the widest is known. The parser puts
 * these texts into its displays and uses command_path_text in its error hints too.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

namespace {

using Row = std::pair<std::string, std::string>;  // left column, help text

void append_rows(std::string& out, std::string_view heading, const std::vector<Row>& rows) {
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.first.size());
  out += heading;
  out += ":\n";
  for (const Row& row : rows) {
    out += row.first;
    if (!row.second.empty()) {
      // Pads to the widest left column plus two blanks: with "  start" (7) and "  help" (6), the
      // latter gets 7 - 6 + 2 = 3. Rows without help get no trailing blanks.
      out.append(width - row.first.size() + 2, ' ');
      out += row.second;
    }
    out += '\n';
  }
}

std::string option_left(const FlagSpec& flag) {
  std::string left = "  ";
  if (flag.short_name != 0) {
    left += '-';
    left += flag.short_name;
    left += ", ";
  } else {
    // As wide as "-x, ", so long names line up with or without a short one.
    left += "    ";
  }
  left += "--";
  left += flag.name;
  left += " <";
  left += flag_placeholder(flag);
  left += '>';
  return left;
}

}  // namespace

std::string option_help(const FlagSpec& flag) {
  std::string help(flag.help);
  if (!flag.default_value.empty()) help += " [default: " + std::string(flag.default_value) + "]";
  return help;
}

std::string command_path_text(std::span<const CommandSpec* const> path, std::string_view program) {
  std::string text(program);
  // Starts at 1 because the program name as invoked stands for the root.
  for (std::size_t i = 1; i < path.size(); ++i) {
    text += ' ';
    text += path[i]->name;
  }
  return text;
}

std::string render_help(std::span<const CommandSpec* const> path, std::string_view program) {
  // The path must hold at least the root.
  const CommandSpec& command = *path.back();
  const bool is_root = path.size() == 1;
  std::string out;
  if (!command.about.empty()) {
    out += command.about;
    out += "\n\n";
  }
  out += "Usage: ";
  out += command_path_text(path, program);
  out += command.is_group() ? " [OPTIONS] <COMMAND>\n" : " [OPTIONS]\n";

  if (command.is_group()) {
    std::vector<Row> rows;
    for (const CommandSpec& sub : command.subcommands)
      rows.emplace_back("  " + std::string(sub.name), std::string(sub.about));
    rows.emplace_back("  help", std::string(kHelpCommandAbout));
    out += '\n';
    append_rows(out, "Commands", rows);
  }

  std::vector<Row> rows;
  for (const FlagSpec& flag : command.flags) {
    if (!flag.hidden) rows.emplace_back(option_left(flag), option_help(flag));
  }
  // A command that declares a global option's name shows its own line in place of the global one.
  for (const FlagSpec& flag : path.front()->program.options) {
    if (!flag.hidden && !declares_global(*path.front(), command, flag))
      rows.emplace_back(option_left(flag), option_help(flag));
  }
  rows.emplace_back("  -h, --help", std::string(kHelpOptionAbout));
  // The parser takes these two only before any subcommand, so deeper levels don't list them.
  if (is_root) rows.emplace_back("  -V, --version", std::string(kVersionOptionAbout));
  out += '\n';
  append_rows(out, "Options", rows);

  if (!command.after_help.empty()) {
    out += '\n';
    out += command.after_help;
    out += '\n';
  }
  return out;
}

std::string render_version(std::string_view program, std::string_view version) {
  return std::string(program) + " " + std::string(version) + "\n";
}

}  // namespace qv
