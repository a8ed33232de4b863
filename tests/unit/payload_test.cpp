/*
 * Checks how a request body is built from JSON: text from --json-data is read, flag values are
 * merged over it, defaults are filled, required members are checked and the result is written as
 * compact, key-sorted text. The tests are mostly tables whose rows pair JSON text with the exact
 * output or message, and a loop passes each row through the function being checked. Failures come
 * back as typed values, so the helpers at the top first turn them into command-line wording, which
 * lets rows compare whole sentences. The rule checks also need a command and its flags to name in
 * their messages, and one constant fixture command supplies both.
 */
#include "commands/body_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/body_assembly.hpp"
#include "common/utf8.hpp"
#include "qv_cli/failure_words.hpp"

namespace qv::payload_test {
namespace {

// Shared start of the position messages for input that fails on its first line. Tests append the
// column and a colon, so an expected column 1 cannot match a reported column 10.
constexpr const char* kParsePrefix = "parse error at line 1, column ";

// Goes straight to the library, which throws on malformed text, so table literals read this way
// must be valid JSON. Text that is meant to be refused goes through parse_json_data or the other
// readers instead.
Json parse(std::string_view text) { return Json::parse(text); }

// A running command for the checks to name: `<label>` with the flags that write its members.
constexpr std::array kFixtureFlags = {FlagSpec{.name = "env-id"}, FlagSpec{.name = "env-ids", .short_name = 'i'},
                                      FlagSpec{.name = "unique-ids"}, FlagSpec{.name = "id", .kind = FlagKind::U64}};
// Expected messages take their flag spelling from this table: `envIds` is answered with
// --env-ids/-i because that entry has a short name, while `uniqueIds` is answered with
// --unique-ids alone. Changing a name here changes the text the rows below must expect.
constexpr CommandSpec kFixtureCommand{.name = "fixture", .flags = kFixtureFlags};
// Holds one empty slot for each fixture flag, meaning that no flag was given. The size comes from
// the flag table, so the two stay in step when a flag is added.
const FlagValues kNoFlags{std::vector<std::optional<Json>>(kFixtureFlags.size())};
// The label is what opens a failure message: context("env info") leads to "env info requires ...".
// The fixture command's own name appears in none of the expected messages.
BuildContext context(std::string label) {
  return BuildContext{kFixtureCommand, kNoFlags, std::nullopt, std::move(label)};
}

// --json-data's text as the given JSON, failures in the command line's words.
Result<std::optional<Json>> parse_json_data(std::optional<std::string_view> text) {
  // Three outcomes have to stay apart: no option gives a success holding an empty optional, valid
  // text gives a success holding a value, and bad text gives an error. The text `null` belongs to
  // the second group, as an optional that holds JSON null.
  auto given = parse_given_json(text);
  if (!given) return Error{command_line_words(given.error())};
  return std::move(given.value());
}

// A check's failure in the command line's words, or nothing.
std::optional<Error> words_of(const std::optional<BuildFailure>& failure) {
  // A check that passed has no failure to word, so the empty optional is handed on and callers can
  // still test has_value().
  if (!failure) return std::nullopt;
  return Error{command_line_words(*failure)};
}
// Counterpart for checks that also produce text, such as require_id_value. The result is taken by
// value so that its string can be moved out.
Result<std::string> words_of(Result<std::string, BuildFailure> result) {
  if (!result) return Error{command_line_words(result.error())};
  return std::move(result.value());
}

// Folding a failure into the text lets one EXPECT_EQ cover both outcomes and shows the message in
// the diff, without calling value() on a failed result. The prefix keeps an error from matching an
// expected body.
std::string ok_text(const Result<std::string>& r) { return r.ok() ? r.value() : "ERROR: " + r.error(); }
std::string ok_text(const Result<Json>& r) { return r.ok() ? write_json(r.value()) : "ERROR: " + r.error(); }

// --json-data's text read, then the flags merged over its value, as a body's assembly does.
Result<Json> assemble_payload(Json flag_object, std::optional<std::string_view> json_data) {
  // Reading comes first and its error returns at once, so a bad --json-data value is reported
  // without the flags being merged.
  auto given = parse_json_data(json_data);
  if (!given) return Error{given.error()};
  return merge_payload(std::move(flag_object), std::move(given.value()));
}

// --- error text --------------------------------------------------------------------------

TEST(PayloadErrorText, DropsTheBracketedIdOfEveryExceptionKind) {
  // The exception is caught by hand because its text is what gets checked. FAIL() covers the path
  // where nothing is thrown, which would otherwise pass without a single comparison. "[1," has
  // three characters, so the end of input is reported at column 4.
  try {
    const Json parsed = Json::parse("[1,");
    FAIL() << "parsed " << parsed.dump();
  } catch (const Json::exception& e) {
    EXPECT_EQ(json_error_text(e),
              "parse error at line 1, column 4: syntax error while parsing value - unexpected end of input; "
              "expected '[', '{', or a literal");
  }
  // A type error has no line or column, so what remains after the bracketed id is the bare
  // sentence.
  try {
    const int n = Json("x").get<int>();
    FAIL() << "read " << n;
  } catch (const Json::exception& e) {
    EXPECT_EQ(json_error_text(e), "type must be number, but is string");
  }
}

// --- writing -----------------------------------------------------------------------------

TEST(PayloadWrite, CompactSortedExactNumbers) {
  struct Case {
    const char* input;
    const char* written;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"z":{"y":[{"d":1,"c":2}],"x":0},"a":null})", R"({"a":null,"z":{"x":0,"y":[{"c":2,"d":1}]}})"},
      // Byte order: upper case before lower case, shorter prefix first.
      {R"({"b":1,"ab":1,"a":1,"B":1})", R"({"B":1,"a":1,"ab":1,"b":1})"},
      {" [ 1 , { } , [ ] , \"\" ] ", R"([1,{},[],""])"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"},
      {R"("123456789012345678901234567890")", R"("123456789012345678901234567890")"},
      {"1e2", "100.0"},
      {"1.5", "1.5"},
      {"-0", "0"},
      {R"("\u00e9 \n \" \\ \/")", "\"\xC3\xA9 \\n \\\" \\\\ /\""},
      {R"("\u0001")", R"("\u0001")"},
      {"true", "true"},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json(parse(c.input)), c.written) << c.input;
  }
}

// Comparing with the library's own output covers spacing, escapes, number text and empty
// containers without spelling each one out.
TEST(PayloadWrite, SameTextAsTheLibraryWriter) {
  // The writer walks containers itself; its text must not differ from the library's.
  Json odd = Json::object();
  odd["k\xFF"] = "v\xC3";  // invalid UTF-8 in a key and a value is replaced, not thrown on
  odd["nested"] = parse(R"([[],[{}],{"a":[1,-2,3.25,"x",null,true]},{"":{"":[]}}])");
  const Json values[] = {odd, parse("[]"), parse("{}"), parse("0.1"), parse(R"({"a":{"b":{"c":{"d":[[[1]]]}}}})")};
  for (const auto& v : values) {
    // The arguments ask for no indentation (-1), non-ASCII left unescaped (false) and U+FFFD in
    // place of invalid bytes. The library's default handler is strict and would throw on the first
    // value.
    EXPECT_EQ(write_json(v), v.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// Covers reading, merging and writing together, since a recursive step in any of them would need
// about 300000 stack frames here.
TEST(PayloadWrite, DeepNestingDoesNotOverflowTheStack) {
  // One command-line argument can hold this much nesting; writing it must not crash.
  constexpr std::size_t depth = 300000;
  // The text is already in written form, with no spaces and a single key, so the output can be
  // compared with the input itself. It is 300000 + 7 + 300000 = 600007 characters long.
  const std::string text = std::string(depth, '[') + "{\"a\":1}" + std::string(depth, ']');
  const auto body = assemble_payload(Json::object(), text);
  ASSERT_TRUE(body.ok()) << body.error();
  // EXPECT_TRUE around == keeps a failure from printing two strings of 600007 characters, as
  // EXPECT_EQ would.
  EXPECT_TRUE(write_json(body.value()) == text);
}

// Covers the same depth on the path of object-valued flags, where the nested value sits below a
// member instead of being the whole body.
TEST(PayloadMerge, DeepMemberDoesNotOverflowTheStack) {
  constexpr std::size_t depth = 300000;
  const std::string nested = std::string(depth, '[') + "{\"a\":[1,{}]}" + std::string(depth, ']');
  // The nesting is wrapped in an object because parse_json_object_arg refuses an array at the top.
  const auto setting = parse_json_object_arg("{\"deep\":" + nested + "}");
  ASSERT_TRUE(setting.ok()) << setting.error();
  Json body = Json::object();
  // The two calls take different routes: the first puts an object under an absent key, the second
  // stores a bare array, which is not merged member by member. Both must carry the full depth into
  // the body.
  merge_object_field(body, "advancedSetting", setting.value());
  merge_object_field(body, "whole", setting.value().at("deep"));
  EXPECT_TRUE(write_json(body) == "{\"advancedSetting\":{\"deep\":" + nested + "},\"whole\":" + nested + "}");
}

// --- --json-data ---------------------------------------------------------------------------

TEST(PayloadJsonData, AbsentOptionGivesNothing) {
  const auto r = parse_json_data(std::nullopt);
  ASSERT_TRUE(r.ok());
  // An absent option must not look like the text `null`: absent data leaves the flags as the body,
  // while null data replaces them, as the assembly table shows.
  EXPECT_FALSE(r.value().has_value());
}

TEST(PayloadJsonData, AnyKindOfValueAndLastDuplicateWins) {
  struct Case {
    const char* input;
    const char* value;
  };
  // A repeated key replaces the earlier value whole. In the second row the later {"y":2} takes the
  // place of {"x":1} and the two are not combined, so x is gone from the result.
  const Case cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":{"x":1},"b":0,"a":{"y":2}})", R"({"a":{"y":2},"b":0})"},
      {"[1,2]", "[1,2]"},
      {R"("text")", R"("text")"},
      {"42", "42"},
      {"false", "false"},
      {"null", "null"},
      {" \n\t{} \n", "{}"},
  };
  for (const auto& c : cases) {
    const auto r = parse_json_data(c.input);
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.error();
    // Checked before the dereference below. It also makes the `null` row prove that a value was
    // read.
    ASSERT_TRUE(r.value().has_value()) << c.input;
    EXPECT_EQ(write_json(*r.value()), c.value) << c.input;
  }
}

TEST(PayloadJsonData, InvalidTextNamesTheOptionAndThePosition) {
  struct Case {
    std::string input;
    std::string column;  // where the reader stopped
  };
  // Columns count from 1, and input that ends too early is reported one past its last character:
  // three spaces give 4 and a lone brace gives 2. In {"a":1} x the object takes columns 1 to 7 and
  // the space column 8, so the stray x is at 9.
  const Case cases[] = {
      {"", "1"},        {"   ", "4"},      {"{", "2"}, {"1 2", "3"}, {R"({"a":1} x)", "9"},
      {"{'a':1}", "2"}, {"\"\xFF\"", "2"},  // invalid UTF-8 is rejected, not read
      {"\xC3", "1"},
  };
  for (const auto& c : cases) {
    const auto r = parse_json_data(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    // rfind with a start of 0 can only match at the beginning, so comparing it with 0 is a
    // starts-with test. The wording after the column is left open here and pinned by the exact
    // comparisons elsewhere.
    EXPECT_EQ(r.error().rfind(std::string("invalid JSON for --json-data: ") + kParsePrefix + c.column + ":", 0), 0u)
        << r.error();
  }
  EXPECT_EQ(parse_json_data("").error(),
            "invalid JSON for --json-data: parse error at line 1, column 1: syntax error while parsing value - "
            "unexpected end of input; expected '[', '{', or a literal");
  // A number too large for a double is the reader's other failure kind; it is an error, not a crash.
  EXPECT_EQ(parse_json_data("1E400").error(), "invalid JSON for --json-data: number overflow parsing '1E400'");
}

// The reader names the token it stopped in; a token cut inside a character is quoted with the
// whole character, and what is not UTF-8 at all is replaced, so every message can be printed.
TEST(PayloadJsonData, InvalidTextMessagesAreUtf8) {
  constexpr std::string_view kValue = "invalid JSON for --json-data: parse error at line 1, column ";
  struct Case {
    std::string input;
    std::string after_column;  // the rest of the message after kValue
  };
  const Case cases[] = {
      {"\u00e9", "1: syntax error while parsing value - invalid literal; last read: '\u00e9'"},
      {"tr\u00e9", "3: syntax error while parsing value - invalid literal; last read: 'tr\u00e9'"},
      {"\U0001F600", "1: syntax error while parsing value - invalid literal; last read: '\U0001F600'"},
      {"[1,\u00e9", "4: syntax error while parsing value - invalid literal; last read: '1,\u00e9'"},
      {"[1\u00e9", "3: syntax error while parsing array - invalid literal; last read: '1\u00e9'; expected ']'"},
      {"1\u00e9", "2: syntax error while parsing value - invalid literal; last read: '1\u00e9'; expected end of input"},
      // Text opening with U+F000..U+FFFF starts like a byte order mark.
      {"\uF000x",
       "2: syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\uF000'"},
      {"\uFFFF",
       "2: syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\uFFFF'"},
      {"\uFEFF\u00e9", "4: syntax error while parsing value - invalid literal; last read: '\uFEFF\u00e9'"},
      // Bytes that are not UTF-8 cannot come from a command line, but are replaced all the same.
      {"\xC3", "1: syntax error while parsing value - invalid literal; last read: '\uFFFD'"},
      {"\xEF\xBB",
       "3: syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\uFFFD'"},
      {"[\xFF", "2: syntax error while parsing value - invalid literal; last read: '[\uFFFD'"},
  };
  for (const auto& c : cases) {
    const auto r = parse_json_data(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), std::string(kValue) + c.after_column);
    // The comparison above would also hold if a row's expected text were itself malformed, so the
    // encoding is checked separately.
    EXPECT_TRUE(is_valid_utf8(r.error())) << r.error();
  }
  // The same reader checks object-valued flags.
  EXPECT_EQ(parse_json_object_arg("\u00e9").error(),
            "invalid JSON object: parse error at line 1, column 1: syntax error while parsing value - invalid "
            "literal; last read: '\u00e9'");
}

// What the reader found wrong comes apart into its fields, whatever the library's text holds
// around them; the front ends word the error from these.
TEST(PayloadJsonData, TheReadersErrorIsItsFields) {
  struct Case {
    std::string input;
    // Empty for failures that have no position, such as the number overflow row.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> place;  // line, column
    std::string what;
    // Empty when the message quotes no token, which is different from quoting an empty one.
    std::optional<std::string> last_read;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"tru", {{1, 4}}, "syntax error while parsing value - invalid literal", "tru", std::nullopt},
      {"[1\u00e9", {{1, 3}}, "syntax error while parsing array - invalid literal", "1\u00e9", "']'"},
      {"[\"a\"]\n [\"x\"]",
       {{2, 2}},
       "syntax error while parsing value - unexpected '['",
       std::nullopt,
       "end of input"},
      // The reader's own words may say what it expected: only what follows the token is the field.
      {"-", {{1, 2}}, "syntax error while parsing value - invalid number; expected digit after '-'", "-", std::nullopt},
      {"'x", {{1, 1}}, "syntax error while parsing value - invalid literal", "'", std::nullopt},
      {std::string("{}\n\0", 4),
       {{2, 1}},
       "a NUL byte (U+0000) is not allowed in JSON text",
       std::nullopt,
       std::nullopt},
      {"1E400", std::nullopt, "number overflow parsing '1E400'", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The assertions in this loop do not print the input themselves, so the trace ties a failure
    // to its row.
    SCOPED_TRACE(c.input);
    const Result<Json, JsonError> parsed = parse_json_value(c.input);
    ASSERT_FALSE(parsed.ok());
    const JsonError& error = parsed.error();
    // ASSERT stops the test on a mismatch, so the block below can dereference error.place whenever
    // the row has a place.
    ASSERT_EQ(error.place.has_value(), c.place.has_value());
    if (c.place) {
      EXPECT_EQ(error.place->line, c.place->first);
      EXPECT_EQ(error.place->column, c.place->second);
    }
    EXPECT_EQ(error.what, c.what);
    EXPECT_EQ(error.last_read, c.last_read);
    EXPECT_EQ(error.expected, c.expected);
  }
}

// --- assembly ------------------------------------------------------------------------------

TEST(PayloadAssemble, FlagsWinOverJsonData) {
  struct Case {
    const char* name;
    const char* flags;
    std::optional<std::string> json_data;
    const char* body;
  };
  // Object data is merged key by key at the top level only, so a flag's array or object replaces
  // the data's value whole: {"x":1} over {"y":2} leaves no y. Data of another kind has no keys to
  // merge into and becomes the body by itself. In the last row the duplicates collapse first to
  // a=2 and b=2, then the flag sets a to 9, giving {"a":9,"b":2}.
  const Case cases[] = {
      {"no flags, no data", "{}", std::nullopt, "{}"},
      {"flags only, sorted", R"({"pageSize":5,"envName":"a"})", std::nullopt, R"({"envName":"a","pageSize":5})"},
      {"flag replaces a data key, other keys stay", R"({"envId":"2"})", R"({"envId":"1","pageNo":3})",
       R"({"envId":"2","pageNo":3})"},
      {"array replaced whole", R"({"envIds":["c"]})", R"({"envIds":["a","b"]})", R"({"envIds":["c"]})"},
      {"object flag replaces whole at top level", R"({"o":{"x":1}})", R"({"o":{"y":2}})", R"({"o":{"x":1}})"},
      {"flag null from an always-written key replaces data", R"({"action":"List","x":null})", R"({"x":5,"y":6})",
       R"({"action":"List","x":null,"y":6})"},
      {"empty text flag", R"({"envId":""})", std::nullopt, R"({"envId":""})"},
      {"data keys sorted with flags", R"({"m":1})", R"({"z":1,"a":{"d":1,"b":2}})",
       R"({"a":{"b":2,"d":1},"m":1,"z":1})"},
      {"array data drops flags", R"({"envId":"2"})", "[1,2]", "[1,2]"},
      {"string data drops flags", R"({"envId":"2"})", R"("s")", R"("s")"},
      {"number data drops flags", R"({"envId":"2"})", "1e2", "100.0"},
      {"boolean data drops flags", R"({"envId":"2"})", "false", "false"},
      {"null data drops flags", R"({"envId":"2"})", "null", "null"},
      {"big integers round-trip", "{}", R"({"u":18446744073709551615,"i":-9223372036854775808})",
       R"({"i":-9223372036854775808,"u":18446744073709551615})"},
      {"duplicate keys in data, flag still wins", R"({"a":9})", R"({"a":1,"b":1,"a":2,"b":2})", R"({"a":9,"b":2})"},
  };
  for (const auto& c : cases) {
    // The view points into the row's own string, which outlives the call. Naming the optional type
    // gives both branches of the conditional one type, with an absent option staying nullopt.
    const auto json_data = c.json_data ? std::optional<std::string_view>(*c.json_data) : std::nullopt;
    EXPECT_EQ(ok_text(assemble_payload(parse(c.flags), json_data)), c.body) << c.name;
  }
}

TEST(PayloadAssemble, InvalidJsonDataIsTheOnlyError) {
  // The text has five characters and breaks off where a value should follow, so the error is at
  // column 6. The flag is valid, yet no part of a body comes back.
  const auto r = assemble_payload(parse(R"({"envId":"2"})"), "{\"a\":");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind(std::string("invalid JSON for --json-data: ") + kParsePrefix + "6:", 0), 0u) << r.error();
}

// --- post-assembly rules -------------------------------------------------------------------

TEST(PayloadRequireObject, ObjectOrMessage) {
  struct Case {
    const char* body;
    const char* expected;  // empty, or the exact message
  };
  // Being an object is the whole rule here, so {} passes although it has no members. Null is
  // refused like the other non-objects.
  const Case cases[] = {
      {R"({"b":1,"a":2})", ""},
      {"{}", ""},
      {"[1,2]", "env list payload must be a JSON object"},
      {"null", "env list payload must be a JSON object"},
      {R"("x")", "env list payload must be a JSON object"},
      {"7", "env list payload must be a JSON object"},
  };
  for (const auto& c : cases) {
    // An empty expected text stands for a check that returned no failure.
    const auto failed = words_of(require_payload_object(context("env list"), parse(c.body)));
    EXPECT_EQ(failed ? failed->message : "", c.expected) << c.body;
  }
}

// Only a missing key or a null counts as unset. Zero, false, an empty array and even a value of
// the wrong type, such as "20" for a number, are kept as given.
TEST(PayloadDefaults, FillOnlyAbsentOrNull) {
  struct Case {
    const char* before;
    const char* after;
  };
  // default_number pageSize 10, then default_true cookie.
  const Case cases[] = {
      {"{}", R"({"cookie":true,"pageSize":10})"},
      {R"({"pageSize":null,"cookie":null})", R"({"cookie":true,"pageSize":10})"},
      {R"({"pageSize":"20","cookie":false})", R"({"cookie":false,"pageSize":"20"})"},
      {R"({"pageSize":0,"cookie":"no"})", R"({"cookie":"no","pageSize":0})"},
      {R"({"pageSize":[],"cookie":{}})", R"({"cookie":{},"pageSize":[]})"},
      {R"({"pageSize":18446744073709551615,"cookie":0})", R"({"cookie":0,"pageSize":18446744073709551615})"},
  };
  for (const auto& c : cases) {
    Json object = parse(c.before);
    default_number(object, "pageSize", 10);
    default_true(object, "cookie");
    EXPECT_EQ(write_json(object), c.after) << c.before;
  }
  // The largest unsigned 64-bit value checks that the default is stored unsigned; kept as a signed
  // 64-bit integer it would be written as -1.
  Json big = Json::object();
  default_number(big, "n", 18446744073709551615u);
  EXPECT_EQ(write_json(big), R"({"n":18446744073709551615})");
}

TEST(PayloadMerge, OneLevelMemberByMember) {
  struct Case {
    const char* name;
    const char* before;
    const char* value;
    const char* after;
  };
  // Members are combined only when both the value under the key and the new value are objects;
  // otherwise the new value takes the place of the old. The merge goes one level deep: with
  // {"n":{"k":1,"j":2},"b":2} and {"n":{"k":3}}, n is replaced whole, so j is lost, while b stays.
  // A null member is stored as null and does not remove the key.
  const Case cases[] = {
      {"absent key gets the object", R"({"x":1})", R"({"a":1})", R"({"p":{"a":1},"x":1})"},
      {"members override, others stay", R"({"p":{"a":0,"b":2}})", R"({"a":1})", R"({"p":{"a":1,"b":2}})"},
      {"nested object replaced whole", R"({"p":{"n":{"k":1,"j":2},"b":2}})", R"({"n":{"k":3}})",
       R"({"p":{"b":2,"n":{"k":3}}})"},
      {"null member written as null", R"({"p":{"a":1}})", R"({"a":null})", R"({"p":{"a":null}})"},
      {"non-object under key replaced by object", R"({"p":"text"})", R"({"a":1})", R"({"p":{"a":1}})"},
      {"array under key replaced by object", R"({"p":[1,{"a":0}]})", R"({"a":1})", R"({"p":{"a":1}})"},
      {"null under key replaced by object", R"({"p":null})", R"({"a":1})", R"({"p":{"a":1}})"},
      {"empty object value keeps existing", R"({"p":{"a":1}})", "{}", R"({"p":{"a":1}})"},
      {"empty object value on absent key", "{}", "{}", R"({"p":{}})"},
      {"non-object value replaces object", R"({"p":{"a":1}})", "[1]", R"({"p":[1]})"},
      {"null value replaces", R"({"p":{"a":1}})", "null", R"({"p":null})"},
  };
  for (const auto& c : cases) {
    Json object = parse(c.before);
    merge_object_field(object, "p", parse(c.value));
    EXPECT_EQ(write_json(object), c.after) << c.name;
  }
}

TEST(PayloadRequire, PresentAcceptsEveryNonNullValue) {
  struct Case {
    const char* object;
    bool passes;
  };
  // Empty text, zero, false and empty containers all count as present; only null and a missing key
  // fail. Names are matched by exact case, so EnvId does not satisfy envId.
  const Case cases[] = {
      {R"({"envId":""})", true}, {R"({"envId":0})", true},   {R"({"envId":false})", true}, {R"({"envId":[]})", true},
      {R"({"envId":{}})", true}, {R"({"envId":"1"})", true}, {R"({"envId":null})", false}, {"{}", false},
      {R"({"EnvId":1})", false},
  };
  for (const auto& c : cases) {
    const auto e = words_of(require_present(context("env info"), parse(c.object), "envId"));
    EXPECT_EQ(!e.has_value(), c.passes) << c.object;
    if (e) {
      EXPECT_EQ(e->message, "env info requires `envId`; pass --env-id or include it in --json-data");
    }
  }
}

TEST(PayloadRequire, NonEmptyArrayOnly) {
  struct Case {
    const char* object;
    bool passes;
  };
  // The elements are not looked at, so [null] and [[]] pass. An object with the key "0" is still
  // no array, and a single string is not treated as a list of one.
  const Case cases[] = {
      {R"({"envIds":["a"]})", true}, {R"({"envIds":[null]})", true},     {R"({"envIds":[[]]})", true},
      {R"({"envIds":[]})", false},   {R"({"envIds":null})", false},      {"{}", false},
      {R"({"envIds":"a"})", false},  {R"({"envIds":{"0":"a"}})", false}, {R"({"envIds":1})", false},
  };
  for (const auto& c : cases) {
    const auto e = words_of(require_non_empty_array(context("env delete"), parse(c.object), "envIds"));
    EXPECT_EQ(!e.has_value(), c.passes) << c.object;
    if (e) {
      EXPECT_EQ(e->message, "env delete requires `envIds`; pass --env-ids/-i or include it in --json-data");
    }
  }
}

TEST(PayloadRequire, TargetIdsEitherNonEmptyArray) {
  struct Case {
    const char* object;
    bool passes;
  };
  // One usable list is enough, an empty companion does no harm, and giving both is accepted. A
  // plain string does not count as a list, and the singular envId and uniqueId are different keys.
  const Case cases[] = {
      {R"({"envIds":["1"],"uniqueIds":[]})", true},    {R"({"uniqueIds":["u"]})", true},
      {R"({"envIds":["1"],"uniqueIds":["u"]})", true}, {R"({"envIds":"1"})", false},
      {R"({"envIds":[],"uniqueIds":[]})", false},      {R"({"envIds":null,"uniqueIds":"u"})", false},
      {R"({"envId":"1","uniqueId":"u"})", false},      {"{}", false},
  };
  static constexpr std::array<std::string_view, 2> kTargetLists = {"envIds", "uniqueIds"};
  // non_empty_array sets what counts as given: a member that is present but empty, null or not an
  // array is treated as missing. The message names the members in the order of the array above.
  constexpr OneOf kSomeTargetList{kTargetLists, false, OneOfGiven::non_empty_array};
  for (const auto& c : cases) {
    const auto e = words_of(require_one_of(context("env set-group"), kSomeTargetList, parse(c.object)));
    EXPECT_EQ(!e.has_value(), c.passes) << c.object;
    if (e) {
      EXPECT_EQ(e->message,
                "env set-group requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or "
                "include one of them in --json-data");
    }
  }
}

TEST(PayloadIdValue, NumbersAndNonEmptyStringsOnly) {
  constexpr const char* kType = "schedule subtask-detail requires `id` to be a string or number";
  struct Case {
    const char* body;
    const char* expected;  // the path text, or the exact message
  };
  // A string is returned unchanged, so "00042" keeps its zeros and a single space passes, while a
  // number gives the text the JSON writer would produce, 100.0 for 1e2. A missing key and a null
  // get different messages here, unlike in require_present, where both count as absent.
  const Case cases[] = {
      {R"({"id":42})", "42"},
      {R"({"id":0})", "0"},
      {R"({"id":-5})", "-5"},
      {R"({"id":18446744073709551615})", "18446744073709551615"},
      {R"({"id":-9223372036854775808})", "-9223372036854775808"},
      {R"({"id":1.5})", "1.5"},
      {R"({"id":1e2})", "100.0"},
      {R"({"id":"abc"})", "abc"},
      {R"({"id":"00042"})", "00042"},
      {R"({"id":" "})", " "},
      {"{}", "schedule subtask-detail requires `id`; pass the CLI flag or include it in --json-data"},
      {R"({"ID":1})", "schedule subtask-detail requires `id`; pass the CLI flag or include it in --json-data"},
      {R"({"id":null})", kType},
      {R"({"id":true})", kType},
      {R"({"id":false})", kType},
      {R"({"id":""})", kType},
      {R"({"id":[1]})", kType},
      {R"({"id":{}})", kType},
      {"[1]", "schedule subtask-detail payload must be a JSON object"},
  };
  for (const auto& c : cases) {
    const auto r = words_of(require_id_value(context("schedule subtask-detail"), parse(c.body)));
    // The expected column holds either the id text or the message, so the side that applies is
    // picked before comparing.
    EXPECT_EQ(r.ok() ? r.value() : r.error(), c.expected) << c.body;
  }
}

TEST(PayloadIdValue, ProgrammaticSignedIntegers) {
  // Values built in code hold signed integers even when non-negative.
  for (const auto& [id, text] : std::vector<std::pair<Json, std::string>>{{Json(7), "7"}, {Json(-7), "-7"}}) {
    // Json(7) is stored as signed, whereas the parser stores 7 as unsigned, so parsed rows alone
    // would not reach this case. The braces build the object {"id":7}, since the library reads a
    // list of pairs with string keys as an object.
    EXPECT_EQ(ok_text(words_of(require_id_value(context("x y"), Json{{"id", id}}))), text);
  }
}

TEST(PayloadObjectArg, ObjectOrReason) {
  struct Case {
    const char* text;
    const char* expected;  // written object, exact message, or message prefix ending in "column "
    bool prefix_only;
  };
  // The string row holds the text of an object but is still a string, as the content is not parsed
  // a second time. In "{} {}" the first object is complete, yet anything after it makes the whole
  // argument invalid.
  const Case cases[] = {
      {R"({"b":1,"a":{"d":1,"c":2}})", R"({"a":{"c":2,"d":1},"b":1})", false},
      {R"({"a":1,"a":2})", R"({"a":2})", false},
      {"{}", "{}", false},
      {"[1]", "expected a JSON object", false},
      {"null", "expected a JSON object", false},
      {R"("{}")", "expected a JSON object", false},
      {"1", "expected a JSON object", false},
      {"", "invalid JSON object: parse error at line 1, column ", true},
      {"{\"a\":1", "invalid JSON object: parse error at line 1, column ", true},
      {"{} {}", "invalid JSON object: parse error at line 1, column ", true},
      {"{\"\xFF\":1}", "invalid JSON object: parse error at line 1, column ", true},
      {"{\"a\":\"\xED\xA0\x80\"}", "invalid JSON object: parse error at line 1, column ", true},  // surrogate
  };
  for (const auto& c : cases) {
    const auto r = parse_json_object_arg(c.text);
    const std::string got = r.ok() ? write_json(r.value()) : r.error();
    // Rows marked this way leave the column open and check only that reading failed with the right
    // opening words.
    if (c.prefix_only) {
      EXPECT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.text;
    }
  }
}

}  // namespace
}  // namespace qv::payload_test
