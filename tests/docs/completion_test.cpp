// The generated completion files, run in bash, zsh and fish as a user's shell runs them.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"
#include "docs/hidden_tree.hpp"
#include "docs/shells.hpp"
#include "support/process.hpp"

namespace qvtest::completion_test {
namespace {

using qv::CommandSpec;
using qv::FlagSpec;

constexpr std::array kShells = {Shell::Bash, Shell::Zsh, Shell::Fish};

// A directory with the given files and one subdirectory, certs, for the flags that take a file name.
class FileFixture {
 public:
  explicit FileFixture(std::initializer_list<const char*> files) {
    for (const char* name : files) dir_.write(name, std::string_view(name).ends_with(".xml") ? "<keybox/>\n" : "{}\n");
    std::filesystem::create_directory(dir_.path() + "/certs");
  }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

struct Case {
  const char* line;   // typed up to the cursor
  const char* words;  // exactly what is offered
};

constexpr const char* kEnvStartFlags =
    "--id --env-id --unique-id --args --encrypt-key --is-headless --cdp-evasion "
    "--port --api-key --timeout --json-data --help";

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Top level, groups, prefixes.
      {"qv-cli ", "status login env cloudphone group tag proxy schedule help"},
      {"qv-cli tag ", "list edit create delete help"},
      {"qv-cli env st", "start status"},
      {"qv-cli env clear-c", "clear-cache clear-cloud-cache"},
      {"qv-cli s", "status schedule"},
      // A subcommand's flags, after it is complete; short forms once a '-' is typed.
      {"qv-cli env start ", kEnvStartFlags},
      {"qv-cli env start --", kEnvStartFlags},
      {"qv-cli env start --is", "--is-headless"},
      {"qv-cli env delete -", "--env-ids -i --remove-env-data --port --api-key --timeout --json-data --help -h"},
      {"qv-cli --", "--port --api-key --timeout --json-data --help --version"},
      {"qv-cli -", "--port --api-key --timeout --json-data --help -h --version -V"},
      {"qv-cli status --", "--port --api-key --timeout --json-data --help"},
      // login's own --api-key stands in for the global one.
      {"qv-cli login --", "--api-id --api-key --port --timeout --json-data --help"},
      // Values.
      {"qv-cli env start --is-headless ", "true false"},
      {"qv-cli env start --cdp-evasion f", "false"},
      {"qv-cli env start --is-headless=", "true false"},
      {"qv-cli env start --args ", ""},
      {"qv-cli cloudphone set-keybox --file-path ", "certs keybox.xml"},
      {"qv-cli cloudphone file-download --file-path=k", "keybox.xml"},
      // Global options before the command, their values skipped.
      {"qv-cli --port 5000 e", "env"},
      {"qv-cli --timeout 3 --api-key k env st", "start status"},
      {"qv-cli --port=5000 env clo", "close close-all"},
      // A hidden alias is never offered, but its value is skipped and it counts as given.
      {"qv-cli --json {} env clo", "close close-all"},
      {"qv-cli env start --sn SN1 --u", ""},
      {"qv-cli env start --json {} --json", ""},
      // Once per level: not offered again at its level, offered again one level down.
      {"qv-cli env start --port 1 --env-id 2 --is-headless true --",
       "--id --unique-id --args --encrypt-key --cdp-evasion --api-key --timeout --json-data --help"},
      {"qv-cli --port 1 env --p", "--port"},
      {"qv-cli env --port 1 start --p", "--port"},
      // A repeatable flag is offered again.
      {"qv-cli env delete -i 1 --env-ids 2 --env", "--env-ids"},
      // A value that starts with '-' goes with '='; the next word is an option again.
      {"qv-cli env start --args=--mute-audio --ar", ""},
      {"qv-cli env start --args=--mute-audio --is", "--is-headless"},
      // help <command> <subcommand>
      {"qv-cli help ", "status login env cloudphone group tag proxy schedule"},
      {"qv-cli help env st", "start status"},
      {"qv-cli env help clo", "close close-all"},
      {"qv-cli help env start ", ""},
      // An empty '='-joined value (the way to send no key) keeps the place in every shell.
      {"qv-cli --api-key= env sta", "start status"},
      {"qv-cli --api-key= env start --", kEnvStartFlags},
      {"qv-cli env start --api-key= --is", "--is-headless"},
      {"qv-cli --api-key= --", "--port --timeout --json-data --help --version"},
      // Nothing the parser would refuse: --json-data beside --json-file at any level, anything
      // after "--", a word after an option that wants a value, anything after a refused word.
      {"qv-cli env start --json-file body.json --js", ""},
      {"qv-cli --json-file=body.json env start --",
       "--id --env-id --unique-id --args --encrypt-key --is-headless --cdp-evasion --port --api-key --timeout --help"},
      {"qv-cli -- ", ""},
      {"qv-cli -- e", ""},
      {"qv-cli env -- ", ""},
      {"qv-cli env start -- --", ""},
      {"qv-cli env start --env-id --", ""},
      {"qv-cli env start --env-id 1 --env-id 2 --", ""},
      {"qv-cli --port abc e", ""},
      {"qv-cli status extra --", ""},
      {"qv-cli help env --", ""},
      {"qv-cli env start --dry-run=yes --", ""},
      // login's --api-key is the global option: given there, it is not offered there again.
      {"qv-cli login --api-key k --", "--api-id --port --timeout --json-data --help"},
      {"qv-cli --api-key k login --api", "--api-id --api-key"},
      // A hidden option counts as given without ever being offered.
      {"qv-cli env start --dry-run --", kEnvStartFlags},
      {"qv-cli env start --fail --f", ""},
      // Words as the command gets them, their quoting and escapes taken off.
      {"qv-cli --timeout '5' env start --is-h", "--is-headless"},
      {"qv-cli 'env' st", "start status"},
      {"qv-cli --port \"5\"'0'00 e\"n\"v clo", "close close-all"},
      {"qv-cli env 'st", "start status"},
  };
  return table;
}

// File names after every option whose value is a path, completed by the shell itself; the
// candidates are never taken as patterns.
const std::vector<Case>& file_cases() {
  static const std::vector<Case> table = {
      {"qv-cli env start --json-file b", "body.json"},
      {"qv-cli env start --json-file=b", "body.json"},
      {"qv-cli --json-file ", "body.json certs x1.json x[1].json"},
      {"qv-cli cloudphone upload --file x", "x1.json x[1].json"},
      {"qv-cli cloudphone upload --file x\\[", "x[1].json"},
      {"qv-cli cloudphone install-app --file=x\\[", "x[1].json"},
      {"qv-cli cloudphone upload --file 'x[1", "x[1].json"},
      {"qv-cli cloudphone set-keybox --file-path c", "certs"},
      {"qv-cli env start --json-file -", ""},
      // --batch takes a file ('-': standard input), also beside --jobs.
      {"qv-cli --batch b", "body.json"},
      {"qv-cli --batch=x", "x1.json x[1].json"},
      {"qv-cli --jobs 2 --batch ", "body.json certs x1.json x[1].json"},
      // Text values are not file names.
      {"qv-cli env start --args b", ""},
      {"qv-cli --json-data b", ""},
  };
  return table;
}

constexpr std::initializer_list<const char*> kJsonFiles = {"body.json", "x1.json", "x[1].json"};

// A command line typed up to the cursor and exactly the words offered there.
struct Expected {
  std::string line;
  std::set<std::string> words;
};

std::vector<Expected> expected_of(const std::vector<Case>& cases) {
  std::vector<Expected> expected;
  for (const Case& c : cases) expected.push_back({c.line, words_of(c.words)});
  return expected;
}

// Runs every line in the shell, file names completed in `dir`, and compares row by row.
void expect_offered(Shell shell, const std::vector<Expected>& expected, const std::string& dir,
                    const std::string& program_dir = {}, const std::string& home = {}) {
  std::vector<std::string> lines;
  for (const Expected& e : expected) lines.push_back(e.line);
  const auto offered =
      offered_words(shell, completion_path(shell, QV_GENERATED_SHARE_DIR), lines, dir, program_dir, home);
  ASSERT_EQ(offered.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(offered[i], expected[i].words) << "line: '" << expected[i].line << "'";
  }
}

class ShellCompletion : public ::testing::TestWithParam<Shell> {};

TEST_P(ShellCompletion, OffersTheWordsOfTheCaseTable) {
  const FileFixture files({"keybox.xml"});
  expect_offered(GetParam(), expected_of(cases()), files.path());
}

TEST_P(ShellCompletion, OffersFileNamesAfterPathOptionsOnly) {
  const FileFixture files(kJsonFiles);
  std::vector<Case> cases = file_cases();
  // Unquoted, '[' opens a pattern in zsh, whose own file completion then decides; bash and fish
  // take it as a letter.
  if (GetParam() != Shell::Zsh) {
    cases.push_back({"qv-cli cloudphone upload --file x[", "x[1].json"});
    cases.push_back({"qv-cli --json-file=x[", "x[1].json"});
  }
  expect_offered(GetParam(), expected_of(cases), files.path());
}

// '~' at the start of a file name is the home directory in every shell (kept in what is offered,
// which the comparison takes off: zsh reports the names without it).
TEST_P(ShellCompletion, OffersFileNamesUnderTheHomeDirectory) {
  const FileFixture home(kJsonFiles);
  const FileFixture elsewhere({"body2.json"});
  const std::vector<Case> home_cases = {
      {"qv-cli env start --json-file ~/b", "body.json"},
      {"qv-cli env start --json-file=~/x", "x1.json x[1].json"},
      {"qv-cli --batch ~/c", "certs"},
      {"qv-cli --batch ~/certs/", ""},
  };
  expect_offered(GetParam(), expected_of(home_cases), elsewhere.path(), {}, home.path());
}

// Every level of the real table: the subcommands of each group, every visible long and short
// flag of each command (the global options it does not declare included), nothing hidden.

void expect_level(const CommandSpec& command, const std::string& words, bool is_root, std::vector<Expected>& out) {
  const std::string line = "qv-cli " + words;
  if (command.is_group()) {
    std::set<std::string> subs = {"help"};
    for (const CommandSpec& sub : command.subcommands) subs.insert(std::string(sub.name));
    out.push_back({line, subs});
  }
  std::set<std::string> long_flags = {"--help"};
  std::set<std::string> short_flags = {"-h"};
  if (is_root) {
    long_flags.insert("--version");
    short_flags.insert("-V");
  }
  const auto add = [&](const FlagSpec& flag) {
    if (flag.hidden) return;
    long_flags.insert("--" + std::string(flag.name));
    if (flag.short_name != 0) short_flags.insert(std::string("-") + flag.short_name);
  };
  for (const FlagSpec& flag : command.flags) add(flag);
  for (const FlagSpec& flag : qv::global_options()) {
    const bool declared = std::any_of(command.flags.begin(), command.flags.end(),
                                      [&](const FlagSpec& own) { return own.name == flag.name; });
    if (!declared) add(flag);
  }
  out.push_back({line + "--", long_flags});
  std::set<std::string> all = long_flags;
  all.insert(short_flags.begin(), short_flags.end());
  out.push_back({line + "-", all});
  for (const CommandSpec& sub : command.subcommands) expect_level(sub, words + std::string(sub.name) + " ", false, out);
}

TEST_P(ShellCompletion, OffersEveryCommandAndVisibleFlagOfTheTable) {
  std::vector<Expected> expected;
  expect_level(qv::command_tree(), "", true, expected);
  const TempDir empty;
  expect_offered(GetParam(), expected, empty.path());
}

TEST_P(ShellCompletion, NeverOffersHiddenOptionsOrAliasesButSkipsTheirValues) {
  // The scripts as installed, asking an entry point that answers over the small tree.
  TempDir tree;
  std::filesystem::create_symlink(QV_HIDDEN_TREE_CLI_PATH, tree.path() + "/qv-cli");
  const std::vector<Case> hidden_cases = {
      {"qv-cli thing --", "--mode --name --port --api-key --timeout --json-data --help"},
      {"qv-cli --trace-file thing ", "thing help"},
      {"qv-cli --trace-file=x --", "--port --api-key --timeout --json-data --help --version"},
      // --secret takes "--name" for no value: the parser refuses the line, so nothing follows.
      {"qv-cli thing --secret --name --", ""},
      {"qv-cli thing --secret s --name n --", "--mode --port --api-key --timeout --json-data --help"},
      {"qv-cli thing --old-mode ", "true false"},
      {"qv-cli thing --old-mode true --m", ""},
      {"qv-cli thing --sec", ""},
  };
  expect_offered(GetParam(), expected_of(hidden_cases), tree.path(), tree.path());
}

// One Tab in a real interactive bash: readline itself completes the file names (quoting,
// directories), candidates are never patterns, and an empty '='-joined value keeps the place.
TEST(BashReadline, OneTabLeavesTheLineAsAUserSeesIt) {
  const std::optional<std::string> zsh = find_program("zsh");
  ASSERT_TRUE(zsh && find_program("bash")) << "zsh and bash drive this test (scripts/install-deps.sh)";
  const FileFixture files(kJsonFiles);
  const struct {
    const char* typed;
    const char* after_tab;
  } cases[] = {
      {"qv-cli cloudphone upload --file x[", "qv-cli cloudphone upload --file x\\[1\\].json "},
      {"qv-cli env start --json-file 'x[", "qv-cli env start --json-file 'x[1].json' "},
      {"qv-cli env start --json-file=b", "qv-cli env start --json-file=body.json "},
      {"qv-cli env start --json-file c", "qv-cli env start --json-file certs/"},
      {"qv-cli env start --args b", "qv-cli env start --args b"},
      {"qv-cli --api-key= env star", "qv-cli --api-key= env start "},
      {"qv-cli --api-key= env start --is-h", "qv-cli --api-key= env start --is-headless "},
      {"qv-cli env start --is-headless=t", "qv-cli env start --is-headless=true "},
      {"qv-cli -- st", "qv-cli -- st"},
      // Quoted and escaped words, blanks inside them too, reach qv-cli as the command gets
      // them; nothing in them is run.
      {"qv-cli --timeout '5' env start --is-h", "qv-cli --timeout '5' env start --is-headless "},
      {"qv-cli --api-key 'a b' e\\ n\"v\" star", "qv-cli --api-key 'a b' e\\ n\"v\" star"},
      {"qv-cli --api-key a\\ b e\"n\"v star", "qv-cli --api-key a\\ b e\"n\"v start "},
      {"qv-cli $'env' clear-ca", "qv-cli $'env' clear-cache "},
      {"qv-cli env 'star", "qv-cli env 'start' "},
      {"qv-cli 'env' 'start' --json-file=b", "qv-cli 'env' 'start' --json-file=body.json "},
      {"qv-cli --api-key \"$(touch ran)\" env star", "qv-cli --api-key \"$(touch ran)\" env start "},
  };
  std::string lines;
  for (const auto& c : cases) lines += std::string(c.typed) + "\n";
  TempDir scratch;
  const std::string lines_file = scratch.write("lines", lines);
  Env env = shell_env(scratch.path());
  env["TERM"] = "dumb";  // the readline driver runs on a dumb terminal
  const ProcessResult result =
      run_process(*zsh,
                  {"zsh", "-f", std::string(QV_DOCGEN_TEST_DIR) + "/complete_bash_readline.zsh",
                   completion_path(Shell::Bash, QV_GENERATED_SHARE_DIR), lines_file, files.path()},
                  env, std::chrono::seconds(60));
  ASSERT_TRUE(result.exited() && result.exit_code == 0) << result.describe();
  std::istringstream out(result.out);
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line)) << result.describe();
    EXPECT_EQ(line, c.after_tab) << "typed: '" << c.typed << "'";
  }
  EXPECT_FALSE(std::filesystem::exists(files.path() + "/ran"));
}

// bash-completion finds the file where the install puts it (under a data directory) and loads
// it the first time qv-cli is completed.
TEST(BashCompletionLoader, LoadsTheFileFromItsInstalledPlace) {
  std::string script;
  for (const char* candidate :
       {"/usr/share/bash-completion/bash_completion", "/usr/local/share/bash-completion/bash_completion",
        "/usr/local/etc/profile.d/bash_completion.sh"}) {
    if (std::filesystem::exists(candidate)) script = candidate;
    if (!script.empty()) break;
  }
  if (script.empty()) GTEST_SKIP() << "bash-completion is not installed";
  const std::optional<std::string> bash = find_program("bash");
  ASSERT_TRUE(bash);
  // What bash does on the first Tab after an unknown command: the default completion's loader.
  const char* load = R"(source "$1"
loader=$(complete -p -D 2>/dev/null | sed -n 's/.*-F \([^ ]*\).*/\1/p')
[[ -n $loader ]] || { echo "no default completion loader" >&2; exit 3; }
"$loader" qv-cli "" qv-cli
complete -p qv-cli)";
  TempDir home;
  const ProcessResult result = run_process(*bash, {"bash", "-c", load, "bash", script},
                                           {{"HOME", home.path()}, {"XDG_DATA_DIRS", QV_GENERATED_SHARE_DIR}});
  EXPECT_EQ(result.out, "complete -F _qv_cli qv-cli\n") << result.describe();
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletion, ::testing::ValuesIn(kShells),
                         [](const auto& info) { return shell_name(info.param); });

}  // namespace
}  // namespace qvtest::completion_test
