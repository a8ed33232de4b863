// The hidden global options against the whole command table, the switch kind, secret values,
// and whole runs driven in-process through the world they are handed.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/help.hpp"
#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "commands/run_options.hpp"
#include "common/argv_secrets.hpp"
#include "qv_cli/run.hpp"
#include "support/in_process_run.hpp"

namespace qv::hidden_options_test {
namespace {

// This set is compared for equality with the table's hidden options and also drives the clash and
// help checks, so a newly hidden global option has to be added here.
const std::set<std::string_view> kHidden = {"dry-run", "json-file", "fail", "wait", "batch", "jobs", "fail-fast"};

// Every path from the root to a command, the root included.
void collect_paths(std::vector<const CommandSpec*>& path, std::vector<std::vector<const CommandSpec*>>& out) {
  // The path is copied out before its children are visited, so a parent comes ahead of its
  // subcommands. Each push_back is undone by a pop_back after the recursion, which leaves the
  // caller's path as it was.
  out.push_back(path);
  for (const CommandSpec& sub : path.back()->subcommands) {
    path.push_back(&sub);
    collect_paths(path, out);
    path.pop_back();
  }
}

// The pointers lead into the tree that command_tree() refers to, so the paths are usable only
// while that tree exists.
std::vector<std::vector<const CommandSpec*>> all_paths() {
  std::vector<const CommandSpec*> path{&command_tree()};
  std::vector<std::vector<const CommandSpec*>> out;
  collect_paths(path, out);
  return out;
}

std::string words(const std::vector<const CommandSpec*>& path) {
  std::string text;
  // Starts at 1 because element 0 is the root, which is not typed as a command word. The root
  // alone gives an empty text.
  for (std::size_t i = 1; i < path.size(); ++i) text += std::string(path[i]->name) + " ";
  return text;
}

// Looks for the flag as a whole word. In a text holding only --fail-fast, a search for fail finds
// --fail at first, sees the hyphen behind it and goes on, so the answer is false.
bool mentions(const std::string& text, std::string_view name) {
  const std::string flag = "--" + std::string(name);
  for (std::size_t at = text.find(flag); at != std::string::npos; at = text.find(flag, at + 1)) {
    const std::size_t end = at + flag.size();
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 0x7F.
    if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) return true;
  }
  return false;
}

TEST(HiddenOptions, AreExactlyTheseGlobals) {
  std::set<std::string_view> hidden;
  for (const FlagSpec& option : global_options()) {
    if (option.hidden) hidden.insert(option.name);
  }
  EXPECT_EQ(hidden, kHidden);
}

// No command flag takes a hidden option's name; no help text shows one; no tip offers one.
TEST(HiddenOptions, ClashWithNothingAndStayOutOfHelpAndTips) {
  for (const auto& path : all_paths()) {
    SCOPED_TRACE(words(path));
    for (const FlagSpec& flag : path.back()->flags) {
      EXPECT_EQ(kHidden.count(flag.name), 0u) << flag.name;
      EXPECT_EQ(kHidden.count(flag.hidden_alias), 0u) << flag.hidden_alias;
    }
    const std::string help = render_help(path, "qv-cli");
    for (std::string_view name : kHidden) {
      EXPECT_FALSE(mentions(help, name)) << name;
      // Near misses of the hidden name, where a tip could offer it.
      const std::string n(name);
      // For fail these are fai, fails, ail and failx. All of them must be unknown to every
      // command, or the parse would succeed and the assertion below would stop the test.
      for (const std::string& typo : {n.substr(0, n.size() - 1), n + "s", n.substr(1), n + "x"}) {
        std::vector<std::string> args;
        for (std::size_t i = 1; i < path.size(); ++i) args.emplace_back(path[i]->name);
        args.push_back("--" + typo);
        // Made only once args is complete, since a growing vector may move its strings and leave
        // earlier views dangling.
        const std::vector<std::string_view> views(args.begin(), args.end());
        const ParseResult parsed = parse_command_line(views, "qv-cli");
        ASSERT_TRUE(std::holds_alternative<Display>(parsed)) << typo;
        // An error that quotes the typo itself does no harm: in --fails the letter after --fail
        // makes mentions() reject the match.
        EXPECT_FALSE(mentions(std::get<Display>(parsed).text, name)) << std::get<Display>(parsed).text;
      }
    }
  }
}

// The static vector keeps the characters alive after the return, but the next call overwrites it.
// Finish with one result before parsing again.
ParseResult parse(const std::vector<std::string>& args) {
  static std::vector<std::string> keep;  // views must outlive the result
  keep = args;
  const std::vector<std::string_view> views(keep.begin(), keep.end());
  return parse_command_line(views, "qv-cli");
}

TEST(SwitchKind, TakesNoValue) {
  const ParseResult given = parse({"--dry-run", "status", "--fail"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(given));
  EXPECT_TRUE(run_options(std::get<Invocation>(given)).dry_run);
  EXPECT_TRUE(run_options(std::get<Invocation>(given)).fail);
  EXPECT_FALSE(run_options(std::get<Invocation>(parse({"status"}))).dry_run);
  // Given again at another level is fine, as for every global option.
  EXPECT_TRUE(std::holds_alternative<Invocation>(parse({"--fail", "env", "--fail", "close-all", "--fail"})));

  // A switch refuses anything after an equals sign, even nothing at all, and a word after a blank
  // is taken as a separate argument. Repeating it is an error only within one level, unlike the
  // spread-out --fail above. The --wait row is the contrast: it does take a value, and the value
  // is checked.
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } refused[] = {
      {{"--dry-run=yes", "status"}, "error: unexpected value 'yes' for '--dry-run' found; no more were expected\n"},
      {{"status", "--fail=", "x"}, "error: unexpected value '' for '--fail' found; no more were expected\n"},
      {{"status", "--fail", "--fail"}, "error: the argument '--fail' cannot be used multiple times\n"},
      {{"status", "--fail", "true"}, "error: unexpected argument 'true' found\n"},
      {{"status", "--wait", "soon"},
       "error: invalid value 'soon' for '--wait <SECONDS>': expected a whole number from 0 to 18446744073709551615\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParseResult r = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<Display>(r));
    const Display& d = std::get<Display>(r);
    EXPECT_EQ(d.exit_status, 2);
    // The +1 keeps the line break in the comparison. Without any line break, npos + 1 wraps to 0,
    // the substring is empty and the check fails.
    EXPECT_EQ(d.text.substr(0, d.text.find('\n') + 1), c.first_line);
  }
}

// The parser reports where each secret value lies, and those bytes are overwritten in argv.
TEST(SecretValues, AreWipedFromArgvAndNothingElse) {
  // The password and the user name have the same text on purpose of the check: only the password
  // may change, so the wipe has to go by position and not by searching for equal text.
  std::vector<std::string> storage = {"qv-cli",  "--api-key=K1", "proxy", "create",     "--proxy-ip",
                                      "1.2.3.4", "--password",   "PW2",   "--username", "PW2"};
  std::vector<char*> argv;
  // These pointers lead into the strings of storage, so storage must not grow or be reassigned
  // from here on. The wipe then shows up in storage itself.
  for (std::string& s : storage) argv.push_back(s.data());
  // Skips the program name. The views cover the same bytes as argv, which lets secret_values point
  // at the places to overwrite.
  const std::vector<std::string_view> views(argv.begin() + 1, argv.end());
  const ParseResult parsed = parse_command_line(views, "qv-cli");
  ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
  const Invocation& inv = std::get<Invocation>(parsed);
  ASSERT_EQ(inv.secret_values.size(), 2u);
  // Read before the wipe, because inv was parsed from views of the bytes that are about to change.
  EXPECT_EQ(run_options(inv).api_key, "K1");
  wipe_from_argv(static_cast<int>(argv.size()), argv.data(), inv.secret_values);
  // Lengths stay the same: K1 becomes two stars and PW2 three. For the joined form only the part
  // after the equals sign is covered.
  const std::vector<std::string> expected = {"qv-cli",  "--api-key=**", "proxy", "create",     "--proxy-ip",
                                             "1.2.3.4", "--password",   "***",   "--username", "PW2"};
  EXPECT_EQ(storage, expected);
}

// A whole run in-process: its own environment, default socket path and descriptors.
class InProcessRun : public testing::Test {
 protected:
  // Each run replaces err_, so a test has to check it before starting the next run.
  int run_with(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int out_fd) {
    qvtest::InProcessResult r = qvtest::run_in_process(args, qvtest::world_of(env), out_fd);
    err_ = std::move(r.err);
    return r.status;
  }

  std::string err_;
};

// The socket path is the world's unless QV_IPC_SOCKET names another.
TEST_F(InProcessRun, AsksTheWorldsSocketUnlessTheVariableNamesOne) {
  // The directory is meant not to exist, so the run fails at the socket with status 2 and its
  // error names the path that was tried.
  EXPECT_EQ(run_with({"status"}, {{"QV_DEBUG", "1"}}, -1), 2);
  EXPECT_NE(err_.find("IPC socket \"/tmp/qv-no-such-dir/default.sock\": no such file"), std::string::npos) << err_;
  EXPECT_EQ(run_with({"status"}, {{"QV_DEBUG", "1"}, {"QV_IPC_SOCKET", "/tmp/qv-no-such-dir/b.sock"}}, -1), 2);
  EXPECT_NE(err_.find("IPC socket \"/tmp/qv-no-such-dir/b.sock\": no such file"), std::string::npos) << err_;
  // A variable that is set but empty counts as unset, so the default path is asked again.
  EXPECT_EQ(run_with({"status"}, {{"QV_DEBUG", "1"}, {"QV_IPC_SOCKET", ""}}, -1), 2);
  EXPECT_NE(err_.find("default.sock"), std::string::npos) << err_;
}

// Help and version that cannot be written fail like every other lost output.
TEST_F(InProcessRun, HelpOnAFullDeviceExits2) {
  // On Linux each write to this device fails with ENOSPC, which gives a full disk without filling
  // one.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"help", "env"}, {"env", "start", "-h"}}) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(run_with(args, {}, full), 2);
    EXPECT_EQ(err_, "Error: failed to write to standard output: No space left on device\n");
  }
  ::close(full);
}

}  // namespace
}  // namespace qv::hidden_options_test
