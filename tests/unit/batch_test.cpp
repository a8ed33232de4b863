// Batch runs in pieces: a line as an item, the line reader and its limit, the record of an
// outcome, and the parse of a batch line and of the items under it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_probe.hpp"
#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "commands/run_options.hpp"
#include "net/line_reader.hpp"
#include "qv_cli/batch_input.hpp"
#include "qv_cli/batch_item.hpp"
#include "qv_cli/batch_record.hpp"
#include "support/temp_file.hpp"

namespace qv::batch_test {
namespace {

// Tests the parts of a batch run separately, roughly in the order data passes through them.
// LineReader splits the bytes of a file into numbered lines, decode_batch_item turns a line into
// words, an id and perhaps an error, and outcome_record or error_record makes the one-line JSON
// record that put_record writes. The later tests cover the command line: parse_batch_line reads
// the options of the batch, and parse_command_line reads an item's words with those options as a
// level above. Tables of cases drive most tests, with SCOPED_TRACE naming the row that failed.
TEST(BatchItem, DecodesArraysAndObjectsAndRefusesTheRest) {
  // A refused line leaves words empty even when some could be read: ["status",1] expects none. The
  // id is independent of the error, so a row can expect both.
  struct Case {
    std::string line;
    std::vector<std::string> words;
    std::optional<std::string> id;
    std::string error;  // empty: an item
  };
  // The two inputs with a NUL pass an explicit length, because a std::string made from a bare
  // literal would end at the NUL. In the first, ["--version"] takes 13 characters, so the NUL is
  // at column 14, and the 8 bytes of " garbage" bring the length to 22. In the second the NUL is
  // itself the last of the 27 bytes.
  const std::vector<Case> cases = {
      {R"(["env","start","--env-id","1"])", {"env", "start", "--env-id", "1"}, {}, ""},
      {R"(  ["status"]  )", {"status"}, {}, ""},
      {R"({"args":["status"],"id":7})", {"status"}, "7", ""},
      // The id's own text, the blanks between its tokens dropped.
      {R"({"id": {"b": [1, "x"], "a": null}, "args": ["tag", "list"]})",
       {"tag", "list"},
       R"({"b":[1,"x"],"a":null})",
       ""},
      {R"({"args":["status"],"id":12345678901234567890123})", {"status"}, "12345678901234567890123", ""},
      {R"({"args":["status"],"id":-0})", {"status"}, "-0", ""},
      {R"({"args":["status"], "id" : 1.5e3 })", {"status"}, "1.5e3", ""},
      {R"({"id":[1.0, -0, {"k" : "a b\"]"}],"args":["status"]})", {"status"}, R"([1.0,-0,{"k":"a b\"]"}])", ""},
      {R"({"args":["status"],"id":"\u00e9\n"})", {"status"}, R"("\u00e9\n")", ""},
      {R"({"args":["status"],"id":1,"id":2e0})", {"status"}, "2e0", ""},  // the reader keeps the last
      {"\xEF\xBB\xBF{\"args\":[\"status\"],\"id\":0.10}", {"status"}, "0.10", ""},
      {R"({"args":["status"],"id":"é"})", {"status"}, "\"é\"", ""},
      {R"(["status","--port","1"])", {"status", "--port", "1"}, {}, ""},
      // Not an item; an id that was readable is still echoed.
      {R"([])", {}, {}, "the item has no words"},
      {R"({"args":[],"id":"e"})", {}, "\"e\"", "the item has no words"},
      {R"({"id":"e"})", {}, "\"e\"", R"(an item object needs "args")"},
      {R"({"args":"status"})", {}, {}, R"("args" must be an array of strings)"},
      {R"({"args":["status"],"ID":1})", {}, {}, R"(an item object holds only "args" and "id")"},
      {R"(["status",1])", {}, {}, "every word of an item must be a string"},
      {R"(["status",["x"]])", {}, {}, "every word of an item must be a string"},
      {R"("status")", {}, {}, R"(an item is an array of strings or an object with "args")"},
      {R"(42)", {}, {}, R"(an item is an array of strings or an object with "args")"},
      {R"(["status","a\u0000b"])", {}, {}, "a word holds a NUL character"},
      {"[\"st\xff\"]", {}, {}, "the line is not valid UTF-8"},
      // The library's reader would stop at the NUL and take what came before it for the item.
      {std::string("[\"--version\"]\0 garbage", 22),
       {},
       {},
       "invalid JSON: parse error at line 1, column 14: a NUL byte (U+0000) is not allowed in JSON text"},
      {std::string("{\"args\":[\"status\"],\"id\":1}\0", 27),
       {},
       {},
       "invalid JSON: parse error at line 1, column 27: a NUL byte (U+0000) is not allowed in JSON text"},
      {R"(["status"] ["x"])",
       {},
       {},
       "invalid JSON: parse error at line 1, column 12: syntax error while parsing value - unexpected '['; expected "
       "end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const BatchItem item = decode_batch_item(c.line);
    EXPECT_EQ(item.words, c.words);
    EXPECT_EQ(item.id, c.id);
    // An absent error reads as the empty string here, which is how the rows above mark a line that
    // decodes.
    EXPECT_EQ(item.error.value_or(""), c.error);
  }
}

// The reader's description of bad JSON names the place, never the text: a line may hold a key.
TEST(BatchItem, BadJsonMessagesQuoteNothingOfTheLine) {
  // Four breaks: a string never closed, a word without quotes, a raw tab inside a string, where
  // JSON wants control characters escaped, and a literal cut short at tru.
  for (const std::string line : {R"(["login","--api-key","sekret-5Tq)", R"(["--api-key",sekret-5Tq])",
                                 "[\"--api-key\",\"sekret-5Tq\t\"]", R"({"args":["x"],"id":tru)"}) {
    SCOPED_TRACE(line);
    const BatchItem item = decode_batch_item(line);
    // Has to stop the test on failure, since the checks below dereference the error.
    ASSERT_TRUE(item.error.has_value());
    EXPECT_TRUE(item.error->starts_with("invalid JSON: parse error at line 1, column ")) << *item.error;
    EXPECT_EQ(item.error->find("sekret"), std::string::npos) << *item.error;
    // The last line holds no "sekret", so the check above cannot catch its text being quoted; this
    // one looks for the words that would introduce a quoted token.
    EXPECT_EQ(item.error->find("last read"), std::string::npos) << *item.error;
  }
}

// A file holding `bytes`, open for reading from its start, removed again at the end of the test.
class InputFile {
 public:
  explicit InputFile(const std::string& bytes)
      : file_(bytes, "qv-batch-input"), fd_(::open(file_.path().c_str(), O_RDONLY)) {}
  ~InputFile() { ::close(fd_); }
  // A copy would close the same descriptor a second time, so copying is ruled out.
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // The descriptor stays owned by this object. A reader built on it must be done before the object
  // goes, which holds in the tests because the reader is declared after the file.
  int fd() const { return fd_; }

 private:
  // Must stay declared before fd_: members are initialised in declaration order, and the open
  // needs the path of a file that already exists. On the way out the descriptor is closed first,
  // then this member is destroyed.
  qvtest::TempFile file_;
  int fd_ = -1;
};

// Holds what a test compares of an InputLine, with equality, so that a whole file's lines can be
// checked as one vector. Numbers start at 1.
struct Line {
  std::uint64_t number;
  std::string text;
  bool too_long = false;
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Line. An overlong second line prints as "2: (too long)".
void PrintTo(const Line& l, std::ostream* os) { *os << l.number << ":" << l.text << (l.too_long ? " (too long)" : ""); }

std::vector<Line> read_lines(const std::string& bytes, std::size_t limit) {
  const InputFile file(bytes);
  LineReader reader(file.fd(), limit);
  std::vector<Line> lines;
  while (std::optional<InputLine> line = reader.next()) lines.push_back({line->number, line->text, line->too_long});
  // The empty optional that ends the loop carries no reason; error() must be 0 for it to count as
  // a plain end of input.
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

// The limit counts the bytes before the line feed: with a limit of 8, "12345678" passes and
// "123456789" comes back empty and marked too long. Blank and overlong lines still use up a
// number, so numbers match the file. A carriage return stays in the text, and a final line feed
// does not start another line. The 100,000 and 70,001 byte lines show that skipping ends exactly
// at the line feed, twice in a row.
TEST(BatchInput, SplitsLinesCountsBlankOnesAndSkipsOverlongOnes) {
  const struct {
    std::string input;
    std::vector<Line> lines;
  } cases[] = {
      {"", {}},
      {"a\n", {{1, "a"}}},
      {"a", {{1, "a"}}},  // the last line may lack its line feed
      {"a\n\nb\r\n", {{1, "a"}, {2, ""}, {3, "b\r"}}},
      {"\n", {{1, ""}}},
      {"12345678\n123456789\nok", {{1, "12345678"}, {2, "", true}, {3, "ok"}}},  // limit 8
      {"123456789", {{1, "", true}}},
      {std::string(100'000, 'x') + "\n" + std::string(70'000, 'y') + "z\nok\n",
       {{1, "", true}, {2, "", true}, {3, "ok"}}},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters so that the 170,000 byte case does not flood a failure message.
    SCOPED_TRACE(c.input.substr(0, 40));
    EXPECT_EQ(read_lines(c.input, 8), c.lines);
  }
}

// A line over the limit is skipped as it arrives: the reader never holds much more than the limit.
TEST(BatchInput, OverlongLineIsNeverHeld) {
  // 4 << 20 is 4,194,304 bytes on one line, against a limit of 1000, followed by a short line that
  // must still be read.
  const std::string input = std::string(4 << 20, 'x') + "\n[\"status\"]\n";
  const InputFile file(input);
  LineReader reader(file.fd(), 1000);
  // Comes after the input and the reader are built; otherwise the 4 MiB string itself would be the
  // largest allocation recorded.
  test::reset_largest_allocation();
  std::optional<InputLine> first = reader.next();
  ASSERT_TRUE(first && first->too_long);
  // Four times the limit leaves some slack for buffering, yet is about a thousandth of the line,
  // so holding the line whole would fail here.
  EXPECT_LE(test::largest_allocation(), 4000u);
  std::optional<InputLine> second = reader.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "[\"status\"]");
  EXPECT_EQ(second->number, 2u);
}

// The bytes a record is written as.
std::string text_of(const BatchRecord& record) {
  // put_record delivers the record in pieces, so they are joined here. The callback reports
  // success for each piece, and put_record must then report success too.
  std::string text;
  EXPECT_TRUE(put_record(record, [&](std::string_view piece) {
    text.append(piece);
    return true;
  }));
  return text;
}

// Blanks between tokens go while blanks inside strings stay, and numbers and repeated keys keep
// their spelling: 1.50 does not become 1.5. Text that is not exactly one JSON value is written as
// an escaped JSON string, as with the unclosed {"a":1. One byte-order mark at the very start is
// dropped; a second one, or one after a blank, makes the whole answer a string.
TEST(BatchRecord, AnswerIsTheJsonValueOnOneLineOrElseAString) {
  const struct {
    std::string answer;
    std::string written;  // after "answer":
  } cases[] = {
      {R"({"a": 1})", R"({"a":1})"},
      {"{\n  \"a\" : [ 1 ,\t2 ],\r\n  \"b\": \"x y \\\" z\"\n}\n", R"({"a":[1,2],"b":"x y \" z"})"},
      {R"({"n":1.50,"big":123456789012345678901234567890,"dup":1,"dup":2})",
       R"({"n":1.50,"big":123456789012345678901234567890,"dup":1,"dup":2})"},  // the text as sent
      {R"(  "text"  )", R"("text")"},
      {"true", "true"},
      {"", R"("")"},
      {"not json", R"("not json")"},
      {"{\"a\":1", R"("{\"a\":1")"},
      {"line\nbreak", R"("line\nbreak")"},
      {R"({"s":"\\"})", R"({"s":"\\"})"},
      // The library's reader skips a byte-order mark and stops at a NUL: neither may reach a record.
      {"\xEF\xBB\xBF{\"a\": 1}", R"({"a":1})"},
      {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"},  // compact already: only moved past the mark
      {"[1,\"a b\"]\n", R"([1,"a b"])"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "\"\xEF\xBB\xBF\xEF\xBB\xBF{}\""},
      {" \xEF\xBB\xBF{}", "\" \xEF\xBB\xBF{}\""},
      {std::string("{\"a\":1}\0{\"b\":2}", 15), R"("{\"a\":1}\u0000{\"b\":2}")"},
      {std::string("1\0", 2), R"("1\u0000")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const BatchRecord record = outcome_record(3, std::nullopt, Outcome::answered(ByteBuffer(c.answer), 201, ""));
    // Everything around the answer is fixed: no id member because none was given, exit 0 and
    // status 201. The only raw line feed is the one that ends the record.
    EXPECT_EQ(text_of(record), R"({"line":3,"exit":0,"status":201,"answer":)" + c.written + "}\n");
  }
}

// Line and exit are in each record, and id only when one was given. An answer adds status and
// answer, shown text adds output, and a usage error, refusal or failure adds error.
TEST(BatchRecord, EachShapeHasItsMembers) {
  // Static because the Refusal below is given its address. The quotes in the text check that the
  // record escapes them.
  static const CommandSpec kRefusing{.name = "refusing", .refusal = "refused \"here\""};
  const auto answer = [] {
    Outcome out = Outcome::answered(ByteBuffer("{}"), 404, "Not Found");
    // Set by hand, since an answered outcome is otherwise recorded with exit 0, whatever was shown
    // for status 201 above; http_error appears in the record as 3.
    out.exit_status = Exit::http_error;
    return out;
  };
  // The full text has a prefix and a help hint on a second line; the record must carry only the
  // bare message given last.
  const auto usage = [] {
    return Outcome::shown(Display{"error: unexpected argument 'x' found\nFor more information, try 'qv-cli --help'.\n",
                                  true, Exit::usage, "unexpected argument 'x' found"});
  };
  const RequestFailure unreachable{FailureKind::connect, Phase::connect, "x", cause::OsError{111, "refused"}};
  // Not const, because each outcome is moved into outcome_record in the loop. The id and the
  // expected record stay usable afterwards.
  struct {
    Outcome outcome;
    std::optional<std::string> id;
    std::string record;
  } cases[] = {
      {answer(), "\"a\"", R"({"line":9,"id":"a","exit":3,"status":404,"answer":{}})"},
      {usage(), std::nullopt, R"({"line":9,"exit":2,"error":"unexpected argument 'x' found"})"},
      {Outcome::failed(Failure{Refusal{&kRefusing}}), "[1]",
       R"({"line":9,"id":[1],"exit":1,"error":"refused \"here\""})"},
      {Outcome::failed(Failure{unreachable}), std::nullopt,
       R"json({"line":9,"exit":2,"error":"qvhttp error: RequestError(kind=connect, url=\"x\", cause=OsError(code=111, text=\"refused\"))"})json"},
      {Outcome::text(ByteBuffer("Usage: qv-cli\n")), std::nullopt, R"({"line":9,"exit":0,"output":"Usage: qv-cli\n"})"},
      // A body that is not JSON: the place and the kind of error, never the token read.
      {Outcome::failed(
           Failure{InvalidJson{JsonOrigin::text,
                               {JsonError::Place{1, 9}, "syntax error while parsing object separator - invalid literal",
                                R"("pass" h)", "':'"}}}),
       std::nullopt,
       R"({"line":9,"exit":2,"error":"invalid JSON for --json-data: parse error at line 1, column 9: syntax error while parsing object separator - invalid literal"})"},
      {Outcome::failed(Failure{
           InvalidJson{JsonOrigin::file,
                       {JsonError::Place{1, 2}, "syntax error while parsing object key - unexpected end of input",
                        std::nullopt, "string literal"}}}),
       std::nullopt,
       R"({"line":9,"exit":2,"error":"invalid JSON for --json-file: parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; expected string literal"})"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.record);
    const BatchRecord record = outcome_record(9, c.id, std::move(c.outcome));
    EXPECT_EQ(text_of(record), c.record + "\n");
  }
  // The id is JSON text, so "null" is written as a null id, which differs from giving no id and
  // having no such member.
  const BatchRecord bad = error_record(4, std::string("null"), 2, "the item has no words");
  EXPECT_EQ(text_of(bad), "{\"line\":4,\"id\":null,\"exit\":2,\"error\":\"the item has no words\"}\n");
}

// The parsers take string views, so this keeps the strings alive beside them. Storage must be
// declared before views, which are built from it, and the object has to stay in place while
// anything still uses the views.
struct Words {
  std::vector<std::string> storage;
  std::vector<std::string_view> views;
  explicit Words(std::vector<std::string> words) : storage(std::move(words)), views(storage.begin(), storage.end()) {}
};

// Compares the message alone, so the rows need not repeat the prefix and help hint of the full
// text.
std::string error_of(const Display& display) { return display.message; }

// parse_batch_line has three results: nothing when the line has no --batch, a BatchLine when it is
// good, and a Display when it asks for a batch but is wrong.
TEST(BatchLine, TakesGlobalOptionsAndNoCommand) {
  {
    const Words none({"--port", "5", "status"});
    EXPECT_FALSE(parse_batch_line(none.views, "qv-cli").has_value());
  }
  const Words given({"--port", "5", "--api-key", "K", "--batch", "items.jsonl", "--jobs=8", "--fail-fast", "--fail"});
  const auto parsed = parse_batch_line(given.views, "qv-cli");
  ASSERT_TRUE(parsed && std::holds_alternative<BatchLine>(*parsed));
  const BatchLine& line = std::get<BatchLine>(*parsed);
  EXPECT_EQ(run_options(line).batch, "items.jsonl");
  EXPECT_EQ(run_options(line).jobs, 8u);
  EXPECT_TRUE(run_options(line).fail_fast);
  EXPECT_EQ(run_options(line).port, 5);
  // Of all the values on the line, only that of --api-key is listed as a secret.
  ASSERT_EQ(line.secret_values.size(), 1u);
  EXPECT_EQ(line.secret_values[0], "K");

  // The numbers 0 and 65 sit just outside the allowed 1 to 64. A command clashes with --batch on
  // either side of it, and --json is reported under the name --json-data.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--batch", "f", "status"}, "the argument '--batch <FILE>' cannot be used with a command"},
      {{"env", "list", "--batch", "f"}, "the argument '--batch <FILE>' cannot be used with a command"},
      {{"--batch", "f", "--jobs", "0"}, "invalid value '0' for '--jobs <N>': expected a whole number from 1 to 64"},
      {{"--batch", "f", "--jobs", "65"}, "invalid value '65' for '--jobs <N>': expected a whole number from 1 to 64"},
      {{"--batch", "f", "--jobs", "x"}, "invalid value 'x' for '--jobs <N>': expected a whole number from 1 to 64"},
      {{"--batch", "f", "--batch", "g"}, "the argument '--batch <FILE>' cannot be used multiple times"},
      {{"--batch", "f", "--json-data", "{}"},
       "the argument '--json-data <JSON_DATA>' cannot be used with '--batch <FILE>'"},
      {{"--json", "{}", "--batch=f"}, "the argument '--json-data <JSON_DATA>' cannot be used with '--batch <FILE>'"},
      {{"--batch", "f", "--json-file", "b"}, "the argument '--json-file <PATH>' cannot be used with '--batch <FILE>'"},
      {{"--batch", "f", "--fail-fast=1"}, "unexpected value '1' for '--fail-fast' found; no more were expected"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Words words(c.args);
    const auto r = parse_batch_line(words.views, "qv-cli");
    // A wrong batch line must still give a result; an empty one would mean that it was no batch
    // line at all.
    ASSERT_TRUE(r && std::holds_alternative<Display>(*r));
    EXPECT_EQ(std::get<Display>(*r).exit_status, 2);
    EXPECT_EQ(error_of(std::get<Display>(*r)), c.error);
  }
}

// The batch line's options are a level above each item's: the item's own, at any level, win.
TEST(BatchLine, ItemsInheritItsOptionsAndOverrideThem) {
  const Words batch({"--port", "5", "--timeout", "3", "--fail", "--batch", "-", "--jobs", "2"});
  const auto parsed = parse_batch_line(batch.views, "qv-cli");
  ASSERT_TRUE(parsed && std::holds_alternative<BatchLine>(*parsed));
  const BatchLine& line = std::get<BatchLine>(*parsed);
  // Parses one item's words with the batch's given options as the level above. The Cli is returned
  // by value because the parse result ends with the lambda.
  const auto item = [&](std::vector<std::string> args) {
    const Words words(std::move(args));
    ParseResult r = parse_command_line(words.views, "qv-cli", command_tree(), &line.given);
    // The streamed text is evaluated only when the check fails, so std::get<Display> is not
    // reached for a good parse.
    EXPECT_TRUE(std::holds_alternative<Invocation>(r)) << std::get<Display>(r).text;
    return run_options(std::get<Invocation>(r));
  };
  const Cli plain = item({"status"});
  EXPECT_EQ(plain.port, 5);
  EXPECT_EQ(plain.timeout, 3u);
  EXPECT_TRUE(plain.fail);
  EXPECT_FALSE(plain.batch.has_value());  // the batch's own options stay with the batch
  // The 6 stands before the command and the 9 after it, and both beat the 5 and 3 of the batch.
  const Cli own = item({"--port", "6", "env", "status", "--timeout", "9"});
  EXPECT_EQ(own.port, 6);
  EXPECT_EQ(own.timeout, 9u);
  EXPECT_EQ(item({"status", "--port", "7"}).port, 7);

  // The batch line above did give --batch and --jobs 2, yet an item repeating --jobs 2 is refused:
  // the level above does not count as the item's own --batch.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status", "--jobs", "2"}, {"--fail-fast", "status"}}) {
    const Words words(args);
    ParseResult r = parse_command_line(words.views, "qv-cli", command_tree(), &line.given);
    ASSERT_TRUE(std::holds_alternative<Display>(r));
    EXPECT_TRUE(std::get<Display>(r).message.ends_with("can only be used with '--batch <FILE>'"))
        << std::get<Display>(r).message;
  }
}

// Without --batch, --jobs and --fail-fast are the mistake named, even where no command follows.
TEST(BatchLine, BatchOptionsWithoutBatchNameThemselvesWithOrWithoutACommand) {
  // The help hint follows the command reached: none gives "qv-cli --help", the group env gives
  // "qv-cli env --help", and status gives "qv-cli status --help".
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"--jobs", "4"},
       "error: the argument '--jobs <N>' can only be used with '--batch <FILE>'\nFor more information, try 'qv-cli "
       "--help'.\n"},
      {{"--fail-fast"},
       "error: the argument '--fail-fast' can only be used with '--batch <FILE>'\nFor more information, try 'qv-cli "
       "--help'.\n"},
      {{"env", "--jobs=2"},
       "error: the argument '--jobs <N>' can only be used with '--batch <FILE>'\nFor more information, try 'qv-cli env "
       "--help'.\n"},
      {{"--jobs", "4", "status"},
       "error: the argument '--jobs <N>' can only be used with '--batch <FILE>'\nFor more information, try 'qv-cli "
       "status --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Words words(c.args);
    // No level above is passed, so this is an ordinary command line rather than an item.
    ParseResult r = parse_command_line(words.views, "qv-cli", command_tree());
    ASSERT_TRUE(std::holds_alternative<Display>(r));
    EXPECT_EQ(std::get<Display>(r).text, c.text);
    EXPECT_EQ(std::get<Display>(r).exit_status, 2);
  }
}

}  // namespace
}  // namespace qv::batch_test
