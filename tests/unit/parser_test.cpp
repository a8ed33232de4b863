// The command-line parser against a small tree that has one flag of every kind.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/flag_value.hpp"
#include "cli/parser.hpp"
#include "commands/body_assembly.hpp"
#include "commands/command_tree.hpp"
#include "commands/run_options.hpp"
#include "common/utf8.hpp"

namespace qv::parser_test {
namespace {

// Feeds word lists to the command-line parser over a small constant command tree and compares what
// comes back. A parse ends in one of two ways: an Invocation, whose flags are turned into a JSON
// object or whose global options are read through run_options, or a Display, which carries the
// text, the stream and the exit status for help, version and errors. The tables are built from the
// inside out, flags first, then groups, then the root, and the tests share them without changing
// them. The last two tests leave the tree aside and check the number and UTF-8 routines directly.
constexpr std::array kAllKinds = {
    FlagSpec{.name = "text", .placeholder = "TEXT", .json_key = "text", .hidden_alias = "tx"},
    FlagSpec{.name = "flag", .placeholder = "true|false", .kind = FlagKind::Bool, .json_key = "flag"},
    FlagSpec{.name = "u8", .placeholder = "U8", .kind = FlagKind::U8, .json_key = "u8"},
    FlagSpec{.name = "u16", .placeholder = "U16", .kind = FlagKind::U16, .json_key = "u16"},
    FlagSpec{.name = "u32", .placeholder = "U32", .kind = FlagKind::U32, .json_key = "u32"},
    FlagSpec{.name = "u64", .placeholder = "U64", .kind = FlagKind::U64, .json_key = "u64"},
    FlagSpec{
        .name = "items", .short_name = 'i', .placeholder = "ITEMS", .kind = FlagKind::TextList, .json_key = "items"},
    FlagSpec{.name = "small", .placeholder = "SMALL", .kind = FlagKind::U8List, .json_key = "small"},
    FlagSpec{.name = "big", .placeholder = "BIG", .kind = FlagKind::U64List, .json_key = "big"},
    FlagSpec{.name = "obj",
             .placeholder = "OBJ",
             .kind = FlagKind::Checked,
             .json_key = "obj",
             .check = parse_json_object_arg},
};
// This flag has the name of a global option on purpose, so one spelling has two readers. It must
// stay first in the table, because the test of the shared value fetches it as flags.get(0).
constexpr std::array kAuthFlags = {
    FlagSpec{.name = "api-key", .placeholder = "API_KEY", .help = "API Key", .json_key = "apiKey"},
};
// The command without flags shows that a flag belongs to one command alone: --text is taken by its
// neighbour and refused here.
constexpr std::array kGroupCommands = {
    CommandSpec{.name = "all", .about = "Every kind", .flags = kAllKinds},
    CommandSpec{.name = "bare", .about = "No flags"},
};
constexpr std::array kTopCommands = {
    CommandSpec{.name = "leaf", .about = "A command by itself"},
    CommandSpec{.name = "auth", .about = "Shares --api-key", .flags = kAuthFlags},
    CommandSpec{.name = "grp", .about = "A group", .subcommands = kGroupCommands},
};
// The global options and the version come from the program itself, not from this file. A changed
// option name, default or help line, or a new version number, therefore shows up as a failure in
// the tests below that spell them out.
const CommandSpec kRoot{.name = "tool",
                        .about = "Test tool",
                        .subcommands = kTopCommands,
                        .program = {.options = global_options(), .version = kVersion}};

// The program name is passed apart from the words, so the argument lists in the tests start at the
// first real argument.
ParseResult parse(const std::vector<std::string>& words) {
  // These views point into the caller's strings, and the vector of views dies on return. When a
  // test passes a braced list, the strings are gone as well once its statement ends, yet the
  // result is read after that. The tests thus count on a result that keeps nothing pointing into
  // the arguments.
  std::vector<std::string_view> views(words.begin(), words.end());
  return parse_command_line(views, "tool", kRoot);
}

struct Accepted {
  std::vector<std::string> args;
  std::string flag_object;  // compact JSON of the flags the leaf received
};

class ParserAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ParserAccepts, WritesTheFlagObject) {
  ParseResult result = parse(GetParam().args);
  // The message after the assertion is evaluated only when the assertion fails. That matters here,
  // since std::get<Display> would throw on a result that holds an Invocation.
  ASSERT_TRUE(std::holds_alternative<Invocation>(result)) << std::get<Display>(result).text;
  const Invocation& inv = std::get<Invocation>(result);
  // Keys come out sorted, not in the order of the command line or of the flag table: --u8 255
  // --u16 65535 gives u16 before u8, because '1' sorts before '8'. Expected objects have to be
  // written in that order.
  EXPECT_EQ(write_json(build_flag_object(*inv.command, inv.flags)), GetParam().flag_object);
}

// A value that starts with a hyphen is taken only when joined by an equals sign, as in --text=-x,
// though a hyphen alone may stand as its own word. Only the first equals sign splits, so
// --text=a=b yields a=b. Leading zeros are decimal padding, so 010 is 10, and 25 digits still fit
// a U8 when their value is 255. List flags gather values in the order given across all their
// spellings: -i b, --items a and -ic become b, a, c.
INSTANTIATE_TEST_SUITE_P(
    Values, ParserAccepts,
    ::testing::Values(
        Accepted{{"grp", "all"}, "{}"}, Accepted{{"grp", "all", "--text", ""}, R"({"text":""})"},
        Accepted{{"grp", "all", "--text", "123"}, R"({"text":"123"})"},  // numeric text stays text
        Accepted{{"grp", "all", "--tx", "alias"}, R"({"text":"alias"})"},
        Accepted{{"grp", "all", "--text=-x"}, R"({"text":"-x"})"},
        Accepted{{"grp", "all", "--text=a=b"}, R"({"text":"a=b"})"},
        Accepted{{"grp", "all", "--text", "-"}, R"({"text":"-"})"},
        Accepted{{"grp", "all", "--text", "héllo wörld"}, R"({"text":"héllo wörld"})"},
        Accepted{{"grp", "all", "--flag", "true"}, R"({"flag":true})"},
        Accepted{{"grp", "all", "--flag=false"}, R"({"flag":false})"},
        Accepted{{"grp", "all", "--u8", "255", "--u16", "65535"}, R"({"u16":65535,"u8":255})"},
        Accepted{{"grp", "all", "--u32", "4294967295"}, R"({"u32":4294967295})"},
        Accepted{{"grp", "all", "--u64", "18446744073709551615"}, R"({"u64":18446744073709551615})"},
        Accepted{{"grp", "all", "--u64", "010"}, R"({"u64":10})"},
        Accepted{{"grp", "all", "--u8", "0000000000000000000000255"}, R"({"u8":255})"},
        Accepted{{"grp", "all", "-i", "b", "--items", "a", "-ic"}, R"({"items":["b","a","c"]})"},
        Accepted{{"grp", "all", "-i", "a,b"}, R"({"items":["a,b"]})"},  // never split at commas
        Accepted{{"grp", "all", "--small", "3", "--small=1"}, R"({"small":[3,1]})"},
        Accepted{{"grp", "all", "--big", "18446744073709551615", "--big", "0"}, R"({"big":[18446744073709551615,0]})"},
        Accepted{{"grp", "all", "--obj", R"({"b":1,"a":{"d":2,"c":3}})"}, R"({"obj":{"a":{"c":3,"d":2},"b":1}})"}));

struct Refused {
  std::vector<std::string> args;
  std::string first_line;  // the error line; the hint to --help follows it
};

class ParserRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(ParserRefuses, WithOneLineAndAHintExit2) {
  ParseResult result = parse(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<Display>(result));
  const Display& d = std::get<Display>(result);
  EXPECT_TRUE(d.to_stderr);
  EXPECT_EQ(d.exit_status, 2);
  const std::string text = d.text;
  // Only the error line is compared whole. Were there no line break, find would give npos and the
  // entire text would be compared.
  EXPECT_EQ(text.substr(0, text.find('\n')), GetParam().first_line);
  // The hint is searched for anywhere in the text, not expected on the second line, because a tip
  // with a similar name may stand between the two.
  EXPECT_NE(text.find("For more information, try '"), std::string::npos) << text;
}

// Number cases sit one past each type's limit or use a form other languages accept, such as a plus
// sign, a space, hex or an exponent. A word that begins with a hyphen never serves as the value of
// the flag before it, so --text --flag true lacks a value for --text. A hidden alias counts as the
// same flag as its full name: --text a --tx b is a repeat, and the message names --text. For
// --obj, [1] is good JSON but not an object. Invalid UTF-8 is reported without quoting the bytes.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParserRefuses,
    ::testing::Values(
        Refused{{"--port", "70000", "leaf"},
                "error: invalid value '70000' for '--port <PORT>': expected a whole number from 0 to 65535"},
        Refused{{"grp", "all", "--u8", "256"},
                "error: invalid value '256' for '--u8 <U8>': expected a whole number from 0 to 255"},
        Refused{{"grp", "all", "--u32", "4294967296"},
                "error: invalid value '4294967296' for '--u32 <U32>': expected a whole number from 0 to 4294967295"},
        Refused{{"grp", "all", "--u64", "18446744073709551616"},
                "error: invalid value '18446744073709551616' for '--u64 <U64>': expected a whole number from 0 to "
                "18446744073709551615"},
        Refused{{"grp", "all", "--u64=-1"},
                "error: invalid value '-1' for '--u64 <U64>': expected a whole number from 0 to 18446744073709551615"},
        Refused{{"grp", "all", "--u16", "+5"},
                "error: invalid value '+5' for '--u16 <U16>': expected a whole number from 0 to 65535"},
        Refused{{"grp", "all", "--u16", " 5"},
                "error: invalid value ' 5' for '--u16 <U16>': expected a whole number from 0 to 65535"},
        Refused{{"grp", "all", "--u16", "0x10"},
                "error: invalid value '0x10' for '--u16 <U16>': expected a whole number from 0 to 65535"},
        Refused{{"grp", "all", "--u16", "1e3"},
                "error: invalid value '1e3' for '--u16 <U16>': expected a whole number from 0 to 65535"},
        Refused{{"grp", "all", "--u16="},
                "error: invalid value '' for '--u16 <U16>': expected a whole number from 0 to 65535"},
        Refused{{"--timeout", "x", "leaf"},
                "error: invalid value 'x' for '--timeout <TIMEOUT>': expected a whole number from 0 to "
                "18446744073709551615"},
        Refused{{"grp", "all", "--flag", "yes"},
                "error: invalid value 'yes' for '--flag <true|false>': expected 'true' or 'false'"},
        Refused{{"grp", "all", "--flag", "TRUE"},
                "error: invalid value 'TRUE' for '--flag <true|false>': expected 'true' or 'false'"},
        Refused{{"grp", "all", "--flag"}, "error: a value is required for '--flag <true|false>' but none was supplied"},
        Refused{{"grp", "all", "--text", "-x"}, "error: a value is required for '--text <TEXT>' but none was supplied"},
        Refused{{"grp", "all", "--text", "--flag", "true"},
                "error: a value is required for '--text <TEXT>' but none was supplied"},
        Refused{{"grp", "all", "--obj", "[1]"}, "error: invalid value '[1]' for '--obj <OBJ>': expected a JSON object"},
        Refused{{"grp", "all", "--text", "a", "--tx", "b"},
                "error: the argument '--text <TEXT>' cannot be used multiple times"},
        Refused{{"--port", "1", "--port", "2", "leaf"},
                "error: the argument '--port <PORT>' cannot be used multiple times"},
        Refused{{"leaf", "--json", "1", "--json-data", "2"},
                "error: the argument '--json-data <JSON_DATA>' cannot be used multiple times"},
        Refused{{"auth", "--api-key", "a", "--api-key", "b"},
                "error: the argument '--api-key <API_KEY>' cannot be used multiple times"},
        Refused{{"grp", "all", "--nope", "1"}, "error: unexpected argument '--nope' found"},
        Refused{{"grp", "all", "-x"}, "error: unexpected argument '-x' found"},
        // A short option's letter is quoted whole, however many bytes it takes.
        Refused{{"grp", "all", "-\u00e9"}, "error: unexpected argument '-\u00e9' found"},
        Refused{{"grp", "all", "-\u00e9x"}, "error: unexpected argument '-\u00e9' found"},
        Refused{{"grp", "all", "-\uF000"}, "error: unexpected argument '-\uF000' found"},
        Refused{{"grp", "all", "-\U0001F600"}, "error: unexpected argument '-\U0001F600' found"},
        Refused{{"grp", "all", "extra"}, "error: unexpected argument 'extra' found"},
        Refused{{"grp", "all", "--"}, "error: unexpected argument '--' found"},
        Refused{{"grp", "bare", "--text", "a"}, "error: unexpected argument '--text' found"},
        Refused{{"nope"}, "error: unrecognized subcommand 'nope'"},
        Refused{{"grp", "ALL"}, "error: unrecognized subcommand 'ALL'"},
        Refused{{"leaf", "--version"}, "error: unexpected argument '--version' found"},
        Refused{{"leaf", "\xff"}, "error: invalid UTF-8 was detected in one or more arguments"},
        Refused{{"grp", "all", "--text", "a\xc0\xaf"}, "error: invalid UTF-8 was detected in one or more arguments"}));

TEST(ParserErrors, NameTheInvokedCommandInTheHint) {
  const Display d = std::get<Display>(parse({"grp", "all", "--nope"}));
  // The flag has no value after it either, but the unknown name is what gets reported. The hint
  // spells the whole path down to the command that met the fault.
  EXPECT_EQ(d.text, "error: unexpected argument '--nope' found\nFor more information, try 'tool grp all --help'.\n");
}

// The two argument lists reach different output: no words at all give the help, an unknown word
// gives an error. Both print the program name, so both must replace its bad byte. The parser is
// called directly because the helper above fixes the name as "tool".
TEST(ParserErrors, ProgramNameThatIsNotUtf8IsShownLossily) {
  const std::vector<std::string_view> none;
  const std::vector<std::string_view> unknown = {"nope"};
  for (const auto& args : {none, unknown}) {
    // The hex escape ends at the letter o, which is no hex digit, so the name is four bytes with
    // the bad one second.
    const Display d = std::get<Display>(parse_command_line(args, "t\xFFol", kRoot));
    EXPECT_TRUE(is_valid_utf8(d.text)) << d.text;
    EXPECT_NE(d.text.find("t\uFFFDol"), std::string::npos) << d.text;
  }
}

TEST(ParserErrors, SuggestACloseName) {
  // The hint stops at the group, since no command below it was recognised.
  EXPECT_EQ(std::get<Display>(parse({"grp", "al"})).text,
            "error: unrecognized subcommand 'al'\n  tip: a similar subcommand exists: 'all'\n"
            "For more information, try 'tool grp --help'.\n");
  EXPECT_EQ(std::get<Display>(parse({"grp", "all", "--itmes", "x"})).text,
            "error: unexpected argument '--itmes' found\n  tip: a similar argument exists: '--items'\n"
            "For more information, try 'tool grp all --help'.\n");
  // The global options are searched for a similar name too, not just the command's own flags.
  EXPECT_EQ(std::get<Display>(parse({"grp", "all", "--prot", "1"})).text.find("'--port'") != std::string::npos, true);
  // A name that resembles nothing gets no tip, rather than the least bad match.
  EXPECT_EQ(std::get<Display>(parse({"zzzzzz"})).text.find("tip"), std::string::npos);
}

// The value before the command is no repeat of the one after it, since they stand at different
// levels; the fault is the pair after auth. The first key is a prefix of the second, so one search
// covers both. In the other case the value starts with a hyphen and so is not taken as the key,
// and it must not be quoted as an unexpected argument either.
TEST(ParserErrors, NeverEchoTheValueOfATextFlag) {
  // The API key is a text flag: a duplicate or a missing value must not print it.
  const Display dup =
      std::get<Display>(parse({"--api-key", "s3cret", "auth", "--api-key", "s3cret2", "--api-key", "x"}));
  EXPECT_EQ(dup.text.find("s3cret"), std::string::npos);
  const Display missing = std::get<Display>(parse({"leaf", "--api-key", "-s3cret"}));
  EXPECT_EQ(missing.text.find("s3cret"), std::string::npos);
}

TEST(ParserGroups, NoArgumentsShowHelpOnStderrWithExit2) {
  const Display d = std::get<Display>(parse({}));
  EXPECT_TRUE(d.to_stderr);
  EXPECT_EQ(d.exit_status, 2);
  // The text opens with the help itself. Only when some word was given does an error line come
  // before it, as the next test shows.
  EXPECT_TRUE(d.text.starts_with("Test tool\n\nUsage: tool [OPTIONS] <COMMAND>\n"));
}

// The three cases stop at a group, at the root after a global option, and at a group after a
// global option. An option with its value does not count as a subcommand, so none of them runs
// anything.
TEST(ParserGroups, MissingSubcommandIsAUsageErrorWithTheGroupHelp) {
  for (const auto& args : {std::vector<std::string>{"grp"}, std::vector<std::string>{"--port", "1234"},
                           std::vector<std::string>{"grp", "--timeout", "3"}}) {
    const Display d = std::get<Display>(parse(args));
    EXPECT_TRUE(d.to_stderr);
    EXPECT_EQ(d.exit_status, 2);
    EXPECT_TRUE(d.text.starts_with("error: a subcommand is required but one was not provided\n\n")) << d.text;
    EXPECT_NE(d.text.find("Usage: tool"), std::string::npos);
  }
}

// The port is given once at each of three levels, and the innermost, 3, wins. This is not the
// refused repeat, which is two uses at one level. The timeout given only at the root and the JSON
// given only at the group still reach the command.
TEST(ParserGlobals, AcceptedAtEveryLevelDeepestWins) {
  const Invocation inv = std::get<Invocation>(
      parse({"--port", "1", "--timeout", "9", "grp", "--port", "2", "--json", "[1]", "all", "--port", "3"}));
  EXPECT_EQ(run_options(inv).port, 3);
  EXPECT_EQ(run_options(inv).timeout, 9u);
  EXPECT_EQ(run_options(inv).json_data, "[1]");
  EXPECT_FALSE(run_options(inv).api_key.has_value());
  // Both names leave out the program's own name and differ only in what joins the parts: a dot for
  // the key, a space for the label.
  EXPECT_EQ(inv.key(), "grp.all");
  EXPECT_EQ(inv.label(), "grp all");

  const Invocation plain = std::get<Invocation>(parse({"leaf"}));
  // The timeout falls back to a default, while the port stays empty, so code that reads the
  // options can tell that no port was given.
  EXPECT_EQ(run_options(plain).timeout, 15u);
  EXPECT_FALSE(run_options(plain).port.has_value());
  EXPECT_EQ(plain.key(), "leaf");
}

TEST(ParserGlobals, SameMeaningBeforeAndAfterTheCommand) {
  const Invocation before = std::get<Invocation>(parse({"--port", "5000", "--timeout", "3", "grp", "bare"}));
  const Invocation after = std::get<Invocation>(parse({"grp", "bare", "--port", "5000", "--timeout", "3"}));
  // The two results are compared with each other, not with 5000 and 3, so this shows only that the
  // position makes no difference; the test before it pins actual values.
  EXPECT_EQ(run_options(before).port, run_options(after).port);
  EXPECT_EQ(run_options(before).timeout, run_options(after).timeout);
}

TEST(ParserGlobals, ACommandFlagNamedLikeAGlobalSharesItsValue) {
  struct Case {
    std::vector<std::string> args;
    // Absent and empty are different answers: --api-key= gives an empty string, while no flag at
    // all gives nullopt.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"auth", "--api-key", "k1"}, "k1"},
      {{"--api-key", "k1", "auth"}, "k1"},
      {{"--api-key", "outer", "auth", "--api-key", "inner"}, "inner"},  // after the command counts for both
      {{"--api-key=", "auth"}, ""},
      {{"auth"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Invocation inv = std::get<Invocation>(parse(c.args));
    EXPECT_EQ(run_options(inv).api_key, c.expected);
    // The command's own copy must agree with the global one, even when the option stood before the
    // command. A null pointer means the flag was not given, so an empty value must still yield a
    // pointer.
    const Json* own = inv.flags.get(0);
    if (c.expected) {
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->get<std::string>(), *c.expected);
    } else {
      EXPECT_EQ(own, nullptr);
    }
  }
}

TEST(ParserHelp, FlagsHelpSubcommandAndVersion) {
  const std::string leaf_help = std::get<Display>(parse({"grp", "all", "--help"})).text;
  // Help may be asked for by a flag or by the word help, at the root or inside a group, and valid
  // flags before it change nothing. Every form must give the same text, on standard output with
  // status 0.
  for (const auto& args : {std::vector<std::string>{"grp", "all", "-h"}, std::vector<std::string>{"help", "grp", "all"},
                           std::vector<std::string>{"grp", "help", "all"},
                           std::vector<std::string>{"--port", "1", "grp", "all", "--text", "x", "--help"}}) {
    const Display d = std::get<Display>(parse(args));
    EXPECT_EQ(d.text, leaf_help);
    EXPECT_FALSE(d.to_stderr);
    EXPECT_EQ(d.exit_status, 0);
  }
  const Display version = std::get<Display>(parse({"-V"}));
  EXPECT_EQ(version.text, "tool 0.1.0\n");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(std::get<Display>(parse({"--version"})).text, "tool 0.1.0\n");
  // Asking for help on an unknown command is an error, not a help page.
  EXPECT_EQ(std::get<Display>(parse({"help", "nope"})).exit_status, 2);
}

TEST(ParserHelp, ListsOwnFlagsThenGlobalsAndHidesAliases) {
  const std::string help = std::get<Display>(parse({"auth", "--help"})).text;
  // The command's own --api-key takes the place of the global one, so the name is listed once.
  // Descriptions start two columns after the widest entry: six of indent and 23 for --json-data
  // <JSON_DATA> make 29, so the text begins after 31. Long descriptions are not wrapped.
  EXPECT_EQ(help,
            "Shares --api-key\n"
            "\n"
            "Usage: tool auth [OPTIONS]\n"
            "\n"
            "Options:\n"
            "      --api-key <API_KEY>      API Key\n"
            "      --port <PORT>            httpServer port (auto-detected via IPC pipe by default)\n"
            "      --timeout <TIMEOUT>      Request timeout in seconds [default: 15]\n"
            "      --json-data <JSON_DATA>  Optional raw JSON payload; commands with dedicated flags may merge "
            "them into this body\n"
            "  -h, --help                   Print help\n");
  // These flags have no help text, so the line must end right after the placeholder, without
  // padding.
  const std::string all = std::get<Display>(parse({"grp", "all", "--help"})).text;
  EXPECT_NE(all.find("  -i, --items <ITEMS>\n"), std::string::npos) << all;
  EXPECT_NE(all.find("      --flag <true|false>\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("--tx"), std::string::npos);
  // The space after the name is needed: without it the search would find --json-data, which is
  // rightly listed.
  EXPECT_EQ(all.find("--json "), std::string::npos);
}

TEST(FlagValue, UnsignedSyntaxAndRange) {
  struct Case {
    const char* text;
    std::uint64_t max;
    std::optional<std::uint64_t> expected;
  };
  // The largest bound is the type's own limit, so comparing after the arithmetic is not enough:
  // 18446744073709551616 would wrap to 0, which passes any bound. A minus sign is refused even
  // before zero.
  const Case cases[] = {
      {"0", 255, 0},
      {"255", 255, 255},
      {"256", 255, std::nullopt},
      {"007", 255, 7},
      {"", 255, std::nullopt},
      {"-0", 255, std::nullopt},
      {"1 ", 255, std::nullopt},
      {"1_000", 65535, std::nullopt},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"99999999999999999999999", UINT64_MAX, std::nullopt},
      {"\xd9\xa1", 255, std::nullopt},  // a non-ASCII digit
  };
  for (const Case& c : cases) EXPECT_EQ(parse_unsigned(c.text, c.max), c.expected) << c.text;
}

TEST(FlagValue, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Well-formed sequences can still be invalid. C0 AF and E0 80 80 are longer than their
  // characters need, ED A0 80 decodes to the surrogate U+D800, and F4 90 80 80 decodes to
  // U+110000, one past the last code point. ED 9F BF is U+D7FF, the last before the surrogates,
  // and stays valid. The long texts put the multi-byte characters behind runs of 40 ASCII bytes,
  // so a check that skips quickly over ASCII must still stop at them and notice a cut at the very
  // end.
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xef\xbf\xbd", true},
      {"\xc3", false},
      {"\xc0\xaf", false},
      {"\xe0\x80\x80", false},
      {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false},
      {"\xf8\x88\x80\x80\x80", false},
      {"a\x80", false},
      // Both ends of the two- and three-byte ranges, each cut short or broken in every place.
      {"\xc2\x80\xdf\xbf", true},
      {"\xc2\x7f", false},
      {"\xdf\xc0", false},
      {"\xe1\x80\x80\xef\xbf\xbf\xed\x9f\xbf", true},
      {"\xe2\x82", false},
      {"\xe2\x28\xac", false},
      {"\xe2\x82\x28", false},
      {"\xee\x80", false},
      {std::string(40, 'a') + "\xc3\xa9" + std::string(40, 'b') + "\xe2\x82\xac" + std::string(17, 'c'), true},
      {std::string(40, 'a') + "\xc3\xa9" + std::string(40, 'b') + "\xe2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace qv::parser_test
