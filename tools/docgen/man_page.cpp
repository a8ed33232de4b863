/*
 * Builds the whole qv-cli(1) page as one roff string. man_page() appends the sections in printed
 * order, taking entries for options and commands from the command table and fixed prose from
 * man_text. Table words go through the roff helpers on their way in, while the prose is roff
 * already and is added as it stands. Commands and flags are matched by address, so the levels
 * passed in must point at the very objects the command tree holds. tidy() runs once at the end
 * over the joined page, which leaves the section builders free to ignore line length.
 */
#include "docgen/man_page.hpp"

#include <limits>

#include "cli/flag_value.hpp"
#include "commands/command_tree.hpp"
#include "common/ascii.hpp"
#include "docgen/example_wrap.hpp"
#include "docgen/man_text.hpp"
#include "docgen/roff.hpp"

namespace qv::docgen {

namespace {

// The example blocks are indented 15 columns; what is left of 80 is theirs.
constexpr std::size_t kExampleWidth = 65;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// "text", "true|false", "integer 0 to 255"; the parser's own checks say the same.
std::string value_kind(const FlagSpec& flag) {
  // The bound is taken from the integer type itself, so U16 gives "integer 0 to 65535". The
  // parameter is 64 bits wide and so holds the largest of them too.
  const auto integer = [](std::uint64_t max) { return "integer 0 to " + std::to_string(max); };
  switch (flag.kind) {
    case FlagKind::Text:
    case FlagKind::TextList: return "text";
    case FlagKind::Bool: return "true|false";
    case FlagKind::U8:
    case FlagKind::U8List: return integer(std::numeric_limits<std::uint8_t>::max());
    case FlagKind::U16: return integer(std::numeric_limits<std::uint16_t>::max());
    case FlagKind::U32: return integer(std::numeric_limits<std::uint32_t>::max());
    case FlagKind::U64:
    case FlagKind::U64List: return integer(std::numeric_limits<std::uint64_t>::max());
    case FlagKind::Checked: return "text, checked before sending";
    case FlagKind::Switch: return "none (a switch: given means on)";
  }
  return "text";
}

// The text starts with a blank because it is appended right after the full stop of the value note.
// It is empty for a flag without a body key and for one that is never written, so the caller can
// add it without a test.
std::string body_note(const FlagSpec& flag) {
  const std::string key = flag_json_key(flag);
  if (key.empty()) return {};
  switch (flag.written) {
    case Written::WhenGiven: return " Writes " + bold(key) + ".";
    case Written::Always: return " Writes " + bold(key) + " (null when not given).";
    case Written::ByRule: return " Used for " + bold(key) + " by the command's own rule.";
    case Written::Never: return {};
  }
  return {};
}

// One option as a .TP item: its forms, its value kind, help text and body key.
std::string option_item(const OptionView& option, std::string_view alias) {
  std::string out = ".TP\n";
  // A short name of 0 means the option has only its long form.
  if (option.short_name != 0) out += bold(std::string("-") + option.short_name) + ", ";
  out += bold("--" + option.name);
  // A switch takes no value, so a placeholder after it would promise one. An option without a flag
  // spec has no kind to ask about and gets none either.
  if (option.flag != nullptr && option.flag->kind != FlagKind::Switch) {
    out += ' ';
    out += italic(flag_placeholder(*option.flag));
  }
  out += "\n";
  if (!option.help.empty()) out += roff(option.help) + "\n";
  // Without a spec there is no kind, default or body key to describe, so the item ends with its
  // help text.
  if (option.flag == nullptr) return out;
  const FlagSpec& flag = *option.flag;
  // For a U8List flag without a default the line reads "Value: integer 0 to 255, repeatable (one
  // value each time)." and the notes on body key, alias and visibility follow on the same line.
  std::string notes = ".br\nValue: " + roff(value_kind(flag));
  if (is_list_kind(flag.kind)) notes += ", repeatable (one value each time)";
  if (!flag.default_value.empty()) notes += "; default " + roff(flag.default_value);
  notes += ".";
  notes += body_note(flag);
  if (!alias.empty()) notes += " Also accepted as " + bold("--" + std::string(alias)) + ".";
  if (!option.offered) notes += " Not shown by \\fB\\-\\-help\\fR.";
  out += notes + "\n";
  return out;
}

// The options a level lists itself, with their hidden aliases folded in.
std::string option_items(const std::vector<OptionView>& options, std::span<const FlagSpec> flags) {
  std::string out;
  // The flag table sets the order, not the option list. Addresses are compared, so a copied spec
  // would match nothing; the name test then leaves out the entry that stands for the same flag
  // under its alias, which option_item() mentions in the notes instead.
  for (const FlagSpec& flag : flags) {
    for (const OptionView& option : options) {
      if (option.flag == &flag && option.name == flag.name) out += option_item(option, flag.hidden_alias);
    }
  }
  return out;
}

// What the body rules of a command add: required keys and defaults.
std::string rule_notes(const CommandSpec& command) {
  std::string required;
  std::string defaults;
  // Puts a comma before each item but the first, so either list can stay empty and its sentence be
  // left out.
  const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
  for (const Rule& rule : command.rules) {
    switch (rule.kind) {
      case RuleKind::RequirePresent: add(required, bold(rule.key)); break;
      case RuleKind::RequireNonEmptyArray: add(required, bold(rule.key) + " (a non\\-empty array)"); break;
      case RuleKind::DefaultNumber: add(defaults, bold(rule.key) + " " + std::to_string(rule.number)); break;
      case RuleKind::DefaultTrue: add(defaults, bold(rule.key) + " true"); break;
      // The other kinds of rule print nothing here; a new kind that a user should know about needs
      // its own case.
      default: break;
    }
  }
  std::string out;
  if (!required.empty()) out += ".PP\nThe body must hold " + required + ".\n";
  if (!defaults.empty())
    out += ".PP\nDefaults when neither a flag nor \\fB\\-\\-json\\-data\\fR gives them: " + defaults + ".\n";
  return out;
}

std::string command_entry(const LevelView& level) {
  const CommandSpec& command = level.command();
  std::string out = ".SS \"" + roff(level.words()) + "\"\n";
  if (!command.about.empty()) out += roff(command.about) + ".\n";
  // A refusal is looked at before the path, so a refused command shows no request line even when
  // it has a path. Its flags and help text still follow.
  if (!command.refusal.empty()) {
    out += "Always refused, exit status 1: " + roff(command.refusal) + ".\n";
  } else if (!command.path.empty()) {
    out += ".br\nRequest: " + bold(command.method) + " " + italic(command.path);
    if (command.complete_path != nullptr) out += " with the identifier appended";
    // The size test must come first: path[1] is read only when the path has more than two entries,
    // and a shorter path counts as keeping its body.
    const bool dropped = level.path.size() > 2 && drops_body(*level.path[1], command);
    // This case goes before the dropped one, so a command to which both apply gets the fuller note
    // about the unread flag.
    if (command.no_body) {
      out += ", without a body (\\fB\\-\\-json\\-data\\fR is not read)";
    } else if (dropped) {
      out += ", without a body";
    }
    out += ".\n";
  }
  const std::string items = option_items(level.options, command.flags);
  if (!items.empty()) out += ".PP\nFlags:\n" + items;
  out += rule_notes(command);
  if (!command.after_help.empty()) {
    // The lines are wrapped before they are escaped, so the width counts the characters a reader
    // sees and not the roff escapes. The no-fill block keeps tidy() from wrapping them a second
    // time.
    out += ".PP\n.RS\n.nf\n" + roff_block(wrap_command_lines(command.after_help, kExampleWidth)) + ".fi\n.RE\n";
    // The help texts predate --json-file, which stands in for --json-data everywhere.
    if (command.after_help.find("--json-data") != std::string_view::npos) {
      out +=
          ".PP\nWhere this text names \\fB\\-\\-json\\-data\\fR, \\fB\\-\\-json\\-file\\fR may give the same body "
          "from a file or from standard input.\n";
    }
  }
  return out;
}

// Finds the level by the address of its command, not by name, since two groups may have
// subcommands of the same name. The callers dereference the result at once, so levels must hold an
// entry for each command and subcommand of the root.
const LevelView* level_of(const std::vector<LevelView>& levels, const CommandSpec& command) {
  for (const LevelView& level : levels) {
    if (&level.command() == &command) return &level;
  }
  return nullptr;
}

std::string synopsis() {
  const std::string prog = bold(kProgramName);
  return ".SH SYNOPSIS\n" + prog + " [" + italic("global options") + "] " + italic("command") + " [" +
         italic("subcommand") + "] [" + italic("flags") + "]\n.br\n" + prog + " [" + italic("global options") + "] " +
         bold("--batch") + " " + italic("file") + " [" + bold("--jobs") + " " + italic("n") + "] [" +
         bold("--fail-fast") + "]\n.br\n" + prog + " " + bold("help") + " [" + italic("command") + " [" +
         italic("subcommand") + "]]\n.br\n" + prog + " " + bold("--help") + " | " + bold("--version") + "\n";
}

std::string description(const CommandSpec& root) {
  std::string out = ".SH DESCRIPTION\n" + bold(kProgramName) +
                    " is a command\\-line client for the local HTTP API of the Quorvanta desktop application.\n";
  out += "The commands:\n";
  for (const CommandSpec& top : root.subcommands) out += ".TP\n" + bold(top.name) + "\n" + roff(top.about) + "\n";
  out += std::string(kDescription);
  return out;
}

std::string global_options_section(const LevelView& root) {
  std::string out = ".SH \"GLOBAL OPTIONS\"\n" + std::string(kGlobalOptionsIntro);
  // Three passes fix the order: the root's own flags, then the global ones, then the options that
  // have no spec and so cannot be found through a flag table.
  out += option_items(root.options, root.command().flags);
  out += option_items(root.options, global_options());
  for (const OptionView& option : root.options) {
    if (option.flag == nullptr) out += option_item(option, {});
  }
  return out;
}

// One section for the commands without subcommands, one per group.
std::string command_sections(const std::vector<LevelView>& levels) {
  // The first level has to be the root, for its subcommands drive everything below.
  const CommandSpec& root = levels.front().command();
  std::string out;
  std::vector<const CommandSpec*> plain;
  for (const CommandSpec& top : root.subcommands) {
    if (!top.is_group()) plain.push_back(&top);
  }
  // Without this test a table made of groups alone would give a section with an empty heading.
  if (!plain.empty()) {
    std::string heading;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // The last name is joined with AND: the names a, b and c give "A, B AND C", and two names
      // give "A AND B".
      if (i > 0) heading += i + 1 == plain.size() ? " AND " : ", ";
      heading += upper(plain[i]->name);
    }
    out += ".SH \"" + roff(heading) + "\"\n";
    for (const CommandSpec* command : plain) out += command_entry(*level_of(levels, *command));
  }
  for (const CommandSpec& group : root.subcommands) {
    if (!group.is_group()) continue;
    out += ".SH \"" + roff(upper(group.name)) + " COMMANDS\"\n";
    out += roff(group.about) + ".\n";
    for (const CommandSpec& sub : group.subcommands) out += command_entry(*level_of(levels, sub));
  }
  return out;
}

std::string exit_status_section() {
  std::string out = ".SH \"EXIT STATUS\"\n" + std::string(kExitStatusIntro);
  // The tab option makes @ the column separator, and x lets the second column take the width that
  // is left. Each situation sits between T{ and T}, so tbl fills it as a paragraph; T} has to
  // begin a line of its own.
  out += ".TS\ntab(@);\nl lx.\n";
  for (const ExitStatusRow& row : exit_statuses()) {
    out += std::to_string(static_cast<int>(row.status)) + "@T{\n" + std::string(row.situation) + "\nT}\n";
  }
  out += ".TE\n";
  return out;
}

// The example lines of the after-help texts ("  qv-cli env start ..."), in table order.
std::string table_examples(const std::vector<LevelView>& levels) {
  // Two blanks and the program name mark an example line; other lines of a help text, such as its
  // headings, do not start this way and are passed over.
  const std::string lead = "  " + std::string(kProgramName) + " ";
  std::string lines;
  for (const LevelView& level : levels) {
    std::string_view text = level.command().after_help;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      // Drops the two blanks of the indent, since the .RS block around the lines indents them
      // already.
      if (line.starts_with(lead)) lines += roff_block(wrap_command_lines(line.substr(2), kExampleWidth));
      // A last line without a line feed is still handled above; the loop has to stop here because
      // there is nothing behind it to step over.
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  if (lines.empty()) return {};
  return ".PP\nFrom the help of the commands:\n.PP\n.RS\n.nf\n" + lines + ".fi\n.RE\n";
}

// Fill-mode text wrapped at 80 columns, and no paragraph or break macro right after a heading: what a
// man page linter asks for. No-fill blocks keep their lines as they are.
std::string tidy(std::string_view page) {
  std::string out;
  bool fill = true;
  std::string_view previous;
  while (!page.empty()) {
    const std::size_t end = page.find('\n');
    const std::string_view line = page.substr(0, end);
    page.remove_prefix(end == std::string_view::npos ? page.size() : end + 1);
    if (line == ".nf") fill = false;
    if (line == ".fi") fill = true;
    const bool after_heading = previous.starts_with(".SH") || previous.starts_with(".SS");
    // Set before the skip below, so just one macro is dropped after a heading: of .SH, .PP, .PP
    // the second .PP stays.
    previous = line;
    if ((line == ".PP" || line == ".br") && after_heading) continue;
    std::string_view rest = line;
    // Requests are never cut, because their arguments must stay on the same line. The 80 columns
    // count source characters, escapes included.
    while (fill && rest.size() > 80 && !rest.starts_with('.')) {
      // The search may hit index 80 itself, so the piece put out is at most 80 characters and the
      // blank becomes the line feed.
      const std::size_t cut = rest.rfind(' ', 80);
      // A line with no blank to cut at stays long; cutting at index 0 would put out an empty line,
      // which roff shows as a gap.
      if (cut == std::string_view::npos || cut == 0) break;
      out += rest.substr(0, cut);
      out += '\n';
      rest.remove_prefix(cut + 1);
      if (rest.starts_with('.') || rest.starts_with('\'')) out += "\\&";  // not a request
    }
    out += rest;
    out += '\n';
  }
  return out;
}

}  // namespace

std::string man_page(const std::vector<LevelView>& levels, std::string_view date) {
  const CommandSpec& root = levels.front().command();
  // This has to be the very first line of the page: man reads it to learn that the text must go
  // through tbl, which the exit status table needs.
  std::string out = "'\\\" t\n";
  out += ".\\\" Generated from the command table; change the table, not this file.\n";
  // The date goes in as given, neither checked nor escaped.
  out += ".TH " + upper(roff(kProgramName)) + " 1 " + std::string(date) + " \"" + roff(kProgramName) + " " +
         roff(kVersion) + "\" \"User Commands\"\n";
  out += ".nh\n";  // command words, keys and messages are never split at a hyphen
  out += ".SH NAME\n" + roff(kProgramName) + " \\- " + roff(root.about) + "\n";
  out += synopsis();
  out += description(root);
  out += global_options_section(levels.front());
  out += command_sections(levels);
  out += ".SH \"PORT DISCOVERY\"\n" + std::string(kPortDiscovery);
  out += ".SH \"BATCH MODE\"\n" + std::string(kBatchMode);
  out += ".SH ENVIRONMENT\n" + std::string(kEnvironment);
  out += ".SH FILES\n" + std::string(kFiles);
  out += ".SH \"SHELL COMPLETION\"\n" + std::string(kShellCompletion);
  out += exit_status_section();
  out += ".SH SECURITY\n" + std::string(kSecurity);
  out += ".SH EXAMPLES\n" + std::string(kScriptingExamples) + table_examples(levels);
  out += ".SH \"SEE ALSO\"\n" + std::string(kSeeAlso);
  // Runs over the joined page because a heading and the macro after it come from different pieces,
  // and no piece could see the pair alone.
  return tidy(out);
}

}  // namespace qv::docgen
