// The generated man page: every command and flag of the table in it, lint-clean, and rendered
// by man with the EXIT STATUS table intact.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "common/exit_status.hpp"
#include "docgen/example_wrap.hpp"
#include "docgen/man_page.hpp"
#include "docgen/roff.hpp"
#include "docs/hidden_tree.hpp"
#include "docs/shells.hpp"
#include "support/process.hpp"

namespace qvtest::man_page_test {
namespace {

using qv::CommandSpec;
using qv::FlagSpec;

const std::string kPage = std::string(QV_GENERATED_SHARE_DIR) + "/man/man1/qv-cli.1";

// The page's text from `heading` up to the next heading of the same kind.
std::string section(const std::string& page, const std::string& heading) {
  // The newline after the heading makes the match run to the end of its line, so a longer heading
  // that begins the same way is not taken. A heading that isn't found gives an empty string, which
  // callers test for.
  const std::size_t start = page.find(heading + "\n");
  if (start == std::string::npos) return {};
  const std::string macro = heading.substr(0, 4);  // ".SH " or ".SS "
  // The search starts at the newline that ends the heading itself, so a heading on the very next
  // line is found too.
  std::size_t end = page.find("\n" + macro, start + heading.size());
  // The last subsection of a section has no .SS of its own section after it, so the next .SH ends
  // it as well. npos is the largest size_t, so std::min picks whichever heading exists.
  if (macro == ".SS ") end = std::min(end, page.find("\n.SH ", start));
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Uses the page generator's own bold(), so the text searched for carries the same markup as the
// page.
std::string flag_in_page(std::string_view name) { return qv::docgen::bold("--" + std::string(name)); }

// Hidden flags are not skipped here, unlike in the completion tests: the page has to document
// them. Empty text fails once for every name looked up.
void expect_flags(const std::string& text, std::span<const FlagSpec> flags, const std::string& where) {
  for (const FlagSpec& flag : flags) {
    EXPECT_NE(text.find(flag_in_page(flag.name)), std::string::npos) << "--" << flag.name << " in " << where;
    if (!flag.hidden_alias.empty()) {
      EXPECT_NE(text.find(flag_in_page(flag.hidden_alias)), std::string::npos)
          << "alias --" << flag.hidden_alias << " in " << where;
    }
    // A short name of 0 means the flag has none.
    if (flag.short_name != 0) {
      EXPECT_NE(text.find(qv::docgen::bold(std::string("-") + flag.short_name)), std::string::npos)
          << "-" << flag.short_name << " in " << where;
    }
  }
}

TEST(ManPage, DocumentsEveryCommandSubcommandAndFlagOfTheTable) {
  const std::string page = read_file(kPage);
  ASSERT_FALSE(page.empty()) << kPage;
  expect_flags(section(page, ".SH \"GLOBAL OPTIONS\""), qv::global_options(), "GLOBAL OPTIONS");
  for (const CommandSpec& top : qv::command_tree().subcommands) {
    EXPECT_NE(section(page, ".SH DESCRIPTION").find(qv::docgen::bold(top.name)), std::string::npos) << top.name;
    // A command without subcommands has a .SS under its own name. A group has none checked here;
    // its subcommands are looked up under labels such as "env start".
    if (!top.is_group()) {
      const std::string text = section(page, ".SS \"" + qv::docgen::roff(top.name) + "\"");
      EXPECT_FALSE(text.empty()) << top.name;
      expect_flags(text, top.flags, std::string(top.name));
      continue;
    }
    for (const CommandSpec& sub : top.subcommands) {
      const std::string label = std::string(top.name) + " " + std::string(sub.name);
      const std::string text = section(page, ".SS \"" + qv::docgen::roff(label) + "\"");
      EXPECT_FALSE(text.empty()) << label;
      expect_flags(text, sub.flags, label);
    }
  }
}

TEST(ManPage, DocumentsHiddenOptionsAndAliases) {
  // This page is made in memory from the small tree, so the checks hold whatever hidden options
  // the real table has.
  const std::string page = qv::docgen::man_page(qv::docgen::command_levels(hidden_tree()), "2026-01-01");
  expect_flags(section(page, ".SH \"GLOBAL OPTIONS\""), hidden_tree().flags, "GLOBAL OPTIONS");
  const std::string thing = section(page, ".SS \"thing\"");
  expect_flags(thing, hidden_tree().subcommands[0].flags, "thing");
  EXPECT_NE(thing.find("Kept out of sight"), std::string::npos);
  EXPECT_NE(thing.find("Not shown by"), std::string::npos);
}

TEST(ManPage, IsLintClean) { expect_lint_clean(kPage); }

// Overstrike (bold, underline) and escape sequences taken out, as a reader sees the text.
std::string plain(const std::string& rendered) {
  std::string out;
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    // Overstruck bold arrives as N, backspace, N: the first N is stored, the backspace removes it
    // and the second N stays. An underlined x arrives as _, backspace, x and leaves x.
    if (rendered[i] == '\b' && !out.empty()) {
      out.pop_back();
      continue;
    }
    // The minus sign and hyphen of a UTF-8 rendering read as '-'.
    if (rendered.compare(i, 3, "\xe2\x88\x92") == 0 || rendered.compare(i, 3, "\xe2\x80\x90") == 0) {
      // One byte stands for the three-byte sign, so a backspace after it removes the whole sign.
      // Adding 2 here and 1 in the loop header steps over all three bytes.
      out += '-';
      i += 2;
      continue;
    }
    // Skips from the escape byte to the first letter, which ends a sequence such as ESC [1m. The
    // loop header then steps past that letter.
    if (rendered[i] == '\x1b') {
      while (i < rendered.size() && !std::isalpha(static_cast<unsigned char>(rendered[i]))) ++i;
      continue;
    }
    out += rendered[i];
  }
  return out;
}

// The page as man shows it at 80 columns, formatting removed.
void render_at_80(std::string& text) {
  // With cat as the pager man doesn't wait for a key, and MANWIDTH fixes the width whatever the
  // terminal is. The UTF-8 locale is what brings in the signs that plain() turns into '-'.
  const ProcessResult man = run_tool(
      "man", {"man", "-l", kPage}, {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}, {"LC_ALL", "C.UTF-8"}});
  // ASSERT_TRUE can only be used in a function returning void, which is why the text comes back
  // through a reference.
  ASSERT_TRUE(man.exited() && man.exit_code == 0) << man.describe();
  text = plain(man.out);
}

TEST(ManPage, RendersWithTheExitStatusTableIntact) {
#ifdef __APPLE__
  GTEST_SKIP() << "man -l is man-db's; the lint test covers the page here";
#endif
  std::string text;
  // A fatal failure in a helper ends only that helper, so this macro is needed to stop the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(render_at_80(text));
  const std::size_t start = text.find("\nEXIT STATUS\n");
  ASSERT_NE(start, std::string::npos) << text;
  // Everything up to SECURITY is read as the table, so a section placed between the two would have
  // its numbered lines counted as rows.
  const std::size_t end = text.find("\nSECURITY\n", start);
  ASSERT_NE(end, std::string::npos);
  std::istringstream rows(text.substr(start, end - start));

  // Each row starts with its status in the first column; the situation follows in the second.
  const std::vector<std::pair<qv::ExitStatus, std::string>> expected = {
      {qv::Exit::ok, "The desktop application answered"},
      {qv::Exit::refused, "cloudphone upload or cloudphone install-app"},
      {qv::Exit::usage, "Invalid command line"},
      {qv::Exit::usage, "No arguments at all"},
      {qv::Exit::failure, "No port found"},
      {qv::Exit::failure, "Invalid --json-data"},
      {qv::Exit::failure, "The request failed before an answer"},
      {qv::Exit::failure, "Standard output could not be written"},
      {qv::Exit::http_error, "With --fail"},
      {qv::Exit::items_failed, "With --batch"},
      {qv::Exit::internal_error, "Internal inconsistency"},
  };
  // A line such as "   7   Some text" gives "7" and "Some text". Headings and wrapped lines that
  // don't start with a number are passed over; a wrapped line that does, with text after it, would
  // count as a row.
  const std::regex row(R"(^ +([0-9]+) +(\S.*)$)");
  std::vector<std::pair<std::string, std::string>> found;
  std::string joined;
  for (std::string line; std::getline(rows, line);) {
    std::smatch m;
    // Runs of blanks are reduced to one, because man may widen the gaps to fill a line.
    if (std::regex_match(line, m, row)) found.emplace_back(m[1], std::regex_replace(m[2].str(), std::regex(" +"), " "));
    joined += line + " ";
  }
  // Has to stop the test on a mismatch, since the loop below indexes found by the size of
  // expected.
  ASSERT_EQ(found.size(), expected.size()) << text.substr(start, end - start);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].first, std::to_string(static_cast<int>(expected[i].first)));
    // Only the first rendered line of a situation is in found, so an expected text must be short
    // enough to fit on it. Rows are compared in page order, and a status may have several.
    EXPECT_TRUE(found[i].second.starts_with(expected[i].second)) << found[i].second;
  }
  // The messages a script matches on are shown whole, not hyphenated.
  joined = std::regex_replace(joined, std::regex(" +"), " ");
  // The search runs over the joined lines, so a message wrapped between words still matches, while
  // one hyphenated at a line end would not.
  EXPECT_NE(joined.find("Error: Could not detect Quorvanta port. Is Quorvanta running?"), std::string::npos) << joined;
  EXPECT_NE(joined.find(R"({"error":true,"message":"qvhttp error: ..."})"), std::string::npos) << joined;
}

// Read at 80 columns, no line runs over: long examples are folded. The page points on, and its
// EXIT STATUS names the hidden options' own failures.
TEST(ManPage, ReadsWellAtEightyColumns) {
#ifdef __APPLE__
  GTEST_SKIP() << "man -l is man-db's; the lint test covers the page here";
#endif
  std::string text;
  ASSERT_NO_FATAL_FAILURE(render_at_80(text));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are left
    // out, so the two bytes C3 A9 count as one column.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
  EXPECT_NE(text.find("\nSEE ALSO\n"), std::string::npos);
  const std::size_t exit_status = text.find("\nEXIT STATUS\n");
  ASSERT_NE(exit_status, std::string::npos);
  // Line breaks become single blanks too, so a phrase matches wherever the table wraps it.
  const std::string table =
      std::regex_replace(text.substr(exit_status, text.find("\nSECURITY\n") - exit_status), std::regex("\\s+"), " ");
  for (const std::string words : {"--dry-run", "Error: cannot read --json-file 'path':", "too large for memory"}) {
    EXPECT_NE(table.find(words), std::string::npos) << words << "\n" << table;
  }
}

// A folded example still runs the same command: the request it would send is the one the
// unfolded line sends.
TEST(ManPage, FoldedExamplesSendTheSameRequests) {
  int folded = 0;
  for (const qv::docgen::LevelView& level : qv::docgen::command_levels(qv::command_tree())) {
    std::istringstream text{std::string(level.command().after_help)};
    for (std::string line; std::getline(text, line);) {
      // Examples are the lines of the help text indented by two blanks that start with qv-cli; the
      // indent is removed before folding.
      if (!line.starts_with("  qv-cli ")) continue;
      const std::string original = line.substr(2);
      const std::string wrapped = qv::docgen::wrap_command_lines(original, 65);
      // A line that already fits comes back unchanged and leaves nothing to compare.
      if (wrapped == original) continue;
      ++folded;
      SCOPED_TRACE(original);
      std::istringstream pieces(wrapped);
      for (std::string piece; std::getline(pieces, piece);) EXPECT_LE(piece.size(), 65u) << piece;
      // The program name is replaced by the built binary with --dry-run first, so "qv-cli env
      // start" runs as QV_CLI_PATH --dry-run env start. Going through sh lets a real shell join
      // the folded lines and take off the quotes, as it would for a reader who pastes them.
      const auto dry_run = [](const std::string& command) {
        const std::string script =
            "exec '" + std::string(QV_CLI_PATH) + "' --dry-run" + command.substr(std::string("qv-cli").size());
        return run_process("/bin/sh", {"sh", "-c", script});
      };
      const ProcessResult expected = dry_run(original);
      const ProcessResult shown = dry_run(wrapped);
      // Both exit codes are checked because two runs failing in the same way could print equal
      // output and pass the comparison.
      EXPECT_EQ(expected.exit_code, 0) << expected.describe();
      EXPECT_EQ(shown.exit_code, 0) << shown.describe();
      EXPECT_EQ(shown.out, expected.out);
    }
  }
  // Without this count the test would pass with nothing compared if no example were folded.
  EXPECT_GT(folded, 0) << "no example was long enough to fold";
}

}  // namespace
}  // namespace qvtest::man_page_test
