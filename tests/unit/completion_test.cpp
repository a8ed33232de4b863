// Completion answered from the parser: a table of positions over the real command table, a small
// tree for the short forms it lacks, the answer's text and the hidden entry point of a run.
#include <unistd.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/completion.hpp"
#include "commands/command_tree.hpp"
#include "qv_cli/run.hpp"
#include "support/in_process_run.hpp"

namespace qv::completion_test {
namespace {

struct Case {
  std::vector<std::string> words;  // after the program name
  std::size_t index;               // the word being completed
  std::string offered;             // the candidates' words, blank separated, in order
  bool files = false;
  std::string prefix = {};
};

std::string joined_words(const Completion& c) {
  std::string out;
  for (const Candidate& candidate : c.candidates) out += (out.empty() ? "" : " ") + candidate.word;
  return out;
}

void expect_cases(const std::vector<Case>& cases, const CommandSpec& root) {
  for (const Case& c : cases) {
    const std::vector<std::string_view> words(c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::PrintToString(c.words) + " at " + std::to_string(c.index));
    const Completion got = complete(words, c.index, root);
    EXPECT_EQ(joined_words(got), c.offered);
    EXPECT_EQ(got.files, c.files);
    EXPECT_EQ(got.value_prefix, c.prefix);
  }
}

constexpr const char* kEnvStart =
    "--id --env-id --unique-id --args --encrypt-key --is-headless --cdp-evasion --port --api-key --timeout "
    "--json-data --help";

TEST(Completion, AnswersEachPositionAsTheParserReadsIt) {
  expect_cases(
      {
          {{}, 0, "status login env cloudphone group tag proxy schedule help"},
          {{"env", "st"}, 1, "start status"},
          // Only the words before the index count; the rest of the line is not read.
          {{"env", "st", "--bogus", "x"}, 1, "start status"},
          {{"env", "start", "--is-headless", "--is-headless"}, 2, "--is-headless"},
          {{"env", "start"}, 2, kEnvStart},
          {{"env", "start", "-"}, 2, std::string(kEnvStart) + " -h"},
          {{"--"}, 0, "--port --api-key --timeout --json-data --help --version"},
          {{"-"}, 0, "--port --api-key --timeout --json-data --help -h --version -V"},
          {{"env", "delete", "-i"}, 2, "-i"},
          {{"env", "x"}, 2, ""},  // past a refused word
          // The options of a batch line refuse every command after them.
          {{"--fail-fast", "st"}, 1, ""},
          {{"--jobs", "2", "env", "st"}, 3, ""},
          {{"--batch", "items.jsonl", ""}, 2, ""},
          // --json-data beside --json-file is refused whatever follows.
          {{"--json-file", "b.json", "--json", "{}", ""}, 4, ""},
          {{"a"}, 2, ""},               // an index beyond the words
          {{"status", "\xff"}, 2, ""},  // invalid UTF-8 is refused anywhere
          // Values: booleans, file names, free text, "-" for standard input.
          {{"env", "start", "--is-headless", "t"}, 3, "true"},
          {{"env", "start", "--is-headless=f"}, 2, "false", false, "--is-headless="},
          {{"env", "start", "--is-headless="}, 2, "true false", false, "--is-headless="},
          {{"cloudphone", "set-keybox", "--file-path", ""}, 3, "", true},
          {{"cloudphone", "upload", "--file=a"}, 2, "", true, "--file="},
          {{"--json-file", "-"}, 1, "", true},
          {{"env", "start", "--json-file="}, 2, "", true, "--json-file="},
          {{"--batch", ""}, 1, "", true},
          {{"--batch=-"}, 0, "", true, "--batch="},
          {{"--jobs", "2", "--batch", "l"}, 3, "", true},
          {{"env", "start", "--args", ""}, 3, ""},
          {{"env", "start", "--args="}, 2, ""},
          // The parser never takes a word starting with '-' as a value.
          {{"env", "start", "--is-headless", "--c"}, 3, ""},
          {{"env", "start", "--args=--mute", "--ar"}, 3, ""},
          // A switch takes no value; an unknown option's value is nothing to offer.
          {{"--dry-run=t"}, 0, ""},
          {{"--nope=t"}, 0, ""},
          // Given once at a level: not again there, again one level down; a list is repeatable.
          {{"env", "start", "--env-id", "1", "--env"}, 4, ""},
          {{"env", "start", "--env-id", "1", "--env-id="}, 4, ""},
          {{"env", "start", "--env-id", "1", "--env-id", ""}, 5, ""},
          {{"--port", "1", "env", "--p"}, 3, "--port"},
          {{"env", "delete", "-i", "1", "--env"}, 4, "--env-ids"},
          // An alias sets its option; hidden options and aliases are never offered.
          {{"env", "start", "--sn", "S", "--u"}, 4, ""},
          {{"--json", "{}", "--js"}, 2, ""},
          {{"--jso"}, 0, "--json-data"},
          // --json-data and --json-file exclude each other at any level.
          {{"--json-file", "f", "env", "start", "--json"}, 4, ""},
          {{"--json-data", "{}", "env", "start", "--json-file", ""}, 5, ""},
          {{"--json-data", "{}", "env", "start", "--json-file="}, 4, ""},
          // login's own --api-key is the global one.
          {{"login", "--api"}, 1, "--api-id --api-key"},
          {{"login", "--api-key", "k", "--api"}, 3, "--api-id"},
          {{"--api-key", "k", "login", "--api-key", ""}, 4, "", false},
          {{"--api-key=", "env", "sta"}, 2, "start status"},
          // "--" and anything after it is refused; so is a word after --help or --version.
          {{"--", ""}, 1, ""},
          {{"env", "--", "st"}, 2, ""},
          {{"env", "--help", ""}, 2, ""},
          {{"--version", "--"}, 1, ""},
          // help <command> <subcommand>
          {{"help", ""}, 1, "status login env cloudphone group tag proxy schedule"},
          {{"env", "help", "clo"}, 2, "close close-all"},
          {{"help", "env", "start", ""}, 3, ""},
          {{"help", "nope", ""}, 2, ""},
          {{"help", "--"}, 1, ""},
      },
      command_tree());
}

// Short options with a value of their own kind, which the real table has none of.
const CommandSpec& short_tree() {
  static constexpr std::array kFlags = {
      FlagSpec{.name = "mode", .short_name = 'm', .kind = FlagKind::Bool, .help = "Mode"},
      FlagSpec{.name = "input-file", .short_name = 'f', .is = ValueIs::path, .help = "Input"},
      FlagSpec{.name = "ids", .short_name = 'i', .kind = FlagKind::TextList},
  };
  static const std::array kThing = {CommandSpec{.name = "thing", .about = "A thing", .flags = kFlags}};
  static const CommandSpec root{.name = "qv-cli", .subcommands = kThing, .program = {.options = global_options()}};
  return root;
}

TEST(Completion, ShortOptionsTakeAttachedOrNextValues) {
  expect_cases(
      {
          {{"thing", "-m"}, 2, "true false"},
          {{"thing", "-mt"}, 1, "true", false, "-m"},
          {{"thing", "-f"}, 2, "", true},
          {{"thing", "-fin"}, 1, "", true, "-f"},
          {{"thing", "-i1", "-i"}, 2, "-i"},
          {{"thing", "-m", "true", "-"},
           3,
           "--input-file -f --ids -i --port --api-key --timeout --json-data --help -h"},
          {{"thing", "-x"}, 1, ""},
          {{"thing", "-hx"}, 1, ""},
      },
      short_tree());
}

TEST(Completion, TextHasADirectiveLineThenOneCandidateALine) {
  const struct {
    Completion completion;
    std::string text;
  } cases[] = {
      {{}, ":\n"},
      {{{{"true", ""}, {"false", ""}}, false, "--mode="}, ":prefix=--mode=\ntrue\nfalse\n"},
      {{{}, true, "--file="}, ":files prefix=--file=\n"},
      {{{}, true, ""}, ":files\n"},
      {{{{"env", "Browser\tenvironment\nmanagement"}}}, ":\nenv\tBrowser environment management\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(completion_text(c.completion), c.text);
}

// The hidden first argument: the answer on the run's output, nothing read from the world.
TEST(CompletionEntry, AnswersOnOutputAndReadsNothing) {
  const auto run_words = [](const std::vector<std::string>& args, std::string& out, std::string& err) {
    const std::map<std::string, std::string> no_variables;
    bool env_read = false;
    qvtest::InProcessResult r =
        qvtest::run_in_process(args, qvtest::world_of(no_variables, "/tmp/qv-no-such-dir/completion.sock", &env_read));
    if (!args.empty() && args.front() == "__complete") {
      EXPECT_FALSE(env_read);
    }
    out = std::move(r.out);
    err = std::move(r.err);
    return r.status;
  };
  std::string out;
  std::string err;
  EXPECT_EQ(run_words({"__complete", "1", "env", "clo"}, out, err), 0);
  EXPECT_EQ(out, ":\nclose\tClose browser environment\nclose-all\tClose all active environments\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(run_words({"__complete", "1", "--json-file"}, out, err), 0);  // a new word after the last
  EXPECT_EQ(out, ":files\n");
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"__complete"},
                                              {"__complete", "x", "env"},
                                              {"__complete", "3", "env"},
                                              {"__complete", "-1"}}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_EQ(run_words(bad, out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: usage: qv-cli __complete INDEX [WORD...] (INDEX at most the number of words)\n");
  }
  // Anywhere but first it is a word like any other, and no tip offers it.
  EXPECT_EQ(run_words({"env", "__complete"}, out, err), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.substr(0, err.find('\n')), "error: unrecognized subcommand '__complete'");
  EXPECT_EQ(run_words({"__complet"}, out, err), 2);
  EXPECT_EQ(err.find("'__complete'"), std::string::npos) << err;
}

}  // namespace
}  // namespace qv::completion_test
