// What a model is handed of an answer: cut to the limit as valid JSON with whole array items and
// a note, numbers a value would round kept as text, the key masked, failures in the model's words.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/outcome.hpp"
#include "mcp/failure_words_for_model.hpp"
#include "mcp/key_mask.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/tool_call.hpp"
#include "mcp/tool_catalog.hpp"

namespace mcptest::result_budget_test {
namespace {

using qv::Json;
using qv::mcp::count_chars;
using qv::mcp::CutPlace;

// {"code":0,"data":{"list":[{"id":1,"name":"n1"},...],"total":N}}
std::string listing(int items, const std::string& name_prefix = "n") {
  // Ids run from 1, so the item at index i has id i + 1; tests rely on that to see a lost or
  // reordered item. The prefix goes into the JSON text as it is, so a caller must pass it already
  // escaped.
  std::string text = R"({"code":0,"data":{"list":[)";
  for (int i = 1; i <= items; ++i) {
    if (i > 1) text += ",";
    text += R"({"id":)" + std::to_string(i) + R"(,"name":")" + name_prefix + std::to_string(i) + R"("})";
  }
  return text + R"(],"total":)" + std::to_string(items) + "}}";
}

// Null means no cut was recorded at that path, so callers assert on the result before reading it.
// The pointer leads into the caller's vector and holds only while that vector lives unchanged.
const CutPlace* place_at(const std::vector<CutPlace>& places, const std::string& path) {
  const auto it = std::find_if(places.begin(), places.end(), [&](const CutPlace& p) { return p.path == path; });
  return it == places.end() ? nullptr : &*it;
}

TEST(ResultBudget, ACutAnswerIsValidJsonWithinTheLimitAndSaysWhatItLeftOut) {
  struct Case {
    const char* what;
    std::string answer;
    std::size_t max_chars;
    std::string path;  // where the cut shows; "*": anywhere
    CutPlace::What kind;
  };
  // 100000 opening brackets, a 1 and as many closing ones make 200001 characters. Under a limit of
  // 1000 a cut has to stop opening levels early enough to close each one it opened, or the accept
  // check below fails.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  deep += "1";
  for (int i = 0; i < 100000; ++i) deep += "]";
  const std::vector<Case> cases = {
      {"a long list", listing(5000), 2000, "data.list", CutPlace::What::items},
      {"a long list of characters beyond ASCII", listing(5000, "caf\xC3\xA9-\xE6\x97\xA5"), 2000, "data.list",
       CutPlace::What::items},
      {"a long string", R"({"file":")" + std::string(50000, 'x') + R"(","size":50000})", 1000, "file",
       CutPlace::What::characters},
      {"a long string of escapes",
       [] {
         // Each step adds a backslash and a t, two characters of text that decode to one tab. A
         // cut that fell between the two would leave a broken escape and no valid JSON.
         std::string a = "[\"";
         for (int i = 0; i < 20000; ++i) a += "\\t";
         return a + "\"]";
       }(),
       1000, "[0]", CutPlace::What::characters},
      {"an object of many members",
       [] {
         std::string o = "{";
         // The comma goes before each member but the first, giving "m0":0,"m1":1 and so on. The
         // object is the whole answer, so its cut is looked up under the empty path.
         for (int i = 0; i < 3000; ++i) o += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
         return o + "}";
       }(),
       1000, "", CutPlace::What::members},
      {"nesting far deeper than the limit", deep, 1000, "*", CutPlace::What::items},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cut = qv::mcp::cut_json_answer(c.answer, c.max_chars, "");
    ASSERT_TRUE(cut);
    EXPECT_LE(count_chars(cut->text), c.max_chars);
    EXPECT_TRUE(Json::accept(cut->text)) << cut->text.substr(0, 200);
    // A starred case takes the first recorded place, since the depth at which the cut lands is not
    // fixed here. With no places at all, the emptiness check keeps front() from being called on an
    // empty vector, and the lookup yields null for the assertion to report.
    const CutPlace* place =
        c.path == "*" && !cut->places.empty() ? &cut->places.front() : place_at(cut->places, c.path);
    ASSERT_NE(place, nullptr) << cut->text.substr(0, 200);
    EXPECT_EQ(place->what, c.kind);
    // Strictly less: a recorded place must stand for something really left out.
    EXPECT_LT(place->shown, place->total);
  }
}

TEST(ResultBudget, ACutListKeepsWholeItemsInOrderAndTheMembersAfterIt) {
  const auto cut = qv::mcp::cut_json_answer(listing(5000), 3000, "");
  ASSERT_TRUE(cut);
  const Json value = Json::parse(cut->text);
  const Json& list = value["data"]["list"];
  // Without a minimum, an empty list would pass the loop below with nothing checked.
  ASSERT_GT(list.size(), 10u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["id"], i + 1);
    EXPECT_TRUE(list[i].contains("name")) << "item " << i << " is whole";
  }
  // The total comes after the list in the answer, so the cut has to leave room for it and for the
  // closing braces. It stays the answer's own 5000, however few items are kept.
  EXPECT_EQ(value["data"]["total"], 5000) << "the member after the list still fits";
  EXPECT_EQ(value["code"], 0);
  const CutPlace* place = place_at(cut->places, "data.list");
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->shown, list.size());
  EXPECT_EQ(place->total, 5000u);
}

// The note counts a cut string's own characters, not those of its escapes.
TEST(ResultBudget, AStringCutCountsItsOwnCharacters) {
  // The string is 17 letters with 16 tabs between them: 33 characters decoded, 49 as written with
  // two-character escapes. The whole answer is then 57 characters, over the limit of 34.
  const auto cut = qv::mcp::cut_json_answer(R"({"s":"a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp\tq"})", 34, "");
  ASSERT_TRUE(cut);
  const CutPlace* place = place_at(cut->places, "s");
  ASSERT_NE(place, nullptr) << cut->text;
  // The parsed string has its escapes decoded and is plain ASCII, so its size in bytes is the
  // character count the cut must report.
  EXPECT_EQ(place->shown, Json::parse(cut->text)["s"].get<std::string>().size());
  EXPECT_EQ(place->total, 33u);
}

TEST(ResultBudget, ACutKeepsEveryNumbersDigitsAndMasksTheKey) {
  // The quotes in the key are written with backslashes inside JSON, so the key's plain form does
  // not occur in the answer text. It is echoed once within a string and once as a member name, and
  // both must go.
  const std::string key = "sk-\"quoted\"-key";
  const std::string answer = R"({"big":123456789012345678901234567890,"float":1.50,"echo":"Bearer sk-\"quoted\"-key",)"
                             R"("sk-\"quoted\"-key":1,"pad":")" +
                             std::string(5000, 'p') + "\"}";
  const auto cut = qv::mcp::cut_json_answer(answer, 2000, key);
  ASSERT_TRUE(cut);
  // Passing through a double would lose most of these 30 digits and turn 1.50 into 1.5, so numbers
  // have to keep the text they came in. The long padding is last, which leaves the members before
  // it room to survive the cut.
  EXPECT_NE(cut->text.find("123456789012345678901234567890"), std::string::npos) << cut->text.substr(0, 200);
  EXPECT_NE(cut->text.find("1.50"), std::string::npos);
  // The word between the quotes is the part of the key that looks the same escaped or not, so one
  // search covers both forms.
  EXPECT_EQ(cut->text.find("quoted"), std::string::npos) << cut->text.substr(0, 200);
  EXPECT_NE(cut->text.find("Bearer <redacted>"), std::string::npos);
}

TEST(ResultBudget, NotOneJsonValueIsNoJsonCut) {
  // In order: a page, a value with more text after it, a string holding a byte that is not UTF-8,
  // and no text at all. Each must yield no cut, which tells the caller to fall back to cutting as
  // text.
  for (const std::string_view text : {"<html>oops</html>", R"({"a":1} trailing)", "{\"a\":\"\xff\"}", ""}) {
    EXPECT_FALSE(qv::mcp::cut_json_answer(text, 2000, "")) << text;
  }
  // Such an answer is cut as text, at a character's end, decoded as the whole would be.
  const std::string text = std::string(10, 'a') + "\xE6\x97\xA5\xE6\x97\xA5" + "\xff" + std::string(100, 'b');
  // The limit counts characters, not bytes: ten letters and one three-byte character make 11
  // characters in 13 bytes. With 13, the second such character fits too, and the stray byte counts
  // as one, shown as the replacement character U+FFFD.
  EXPECT_EQ(qv::mcp::cut_text_answer(text, 11), std::string(10, 'a') + "\xE6\x97\xA5");
  EXPECT_EQ(qv::mcp::cut_text_answer(text, 13), std::string(10, 'a') + "\xE6\x97\xA5\xE6\x97\xA5\xEF\xBF\xBD");
}

TEST(ResultBudget, TheKeyIsMaskedInTextAndInEveryStringAndName) {
  std::string text = R"(Authorization: Bearer k\"ey and Bearer k"ey)";
  // The first occurrence is in its JSON-escaped form and the second is plain; both are replaced in
  // place and counted.
  EXPECT_EQ(qv::mcp::mask_key(text, "k\"ey"), 2u);
  EXPECT_EQ(text, "Authorization: Bearer <redacted> and Bearer <redacted>");
  Json value = Json::parse(R"({"a":["x k\"ey y",{"k\"ey":"k\"eyk\"ey"}],"n":1})");
  // One match inside the first string, one in the member name and two back to back in its value
  // make 4.
  EXPECT_EQ(qv::mcp::mask_key_in(value, "k\"ey"), 4u);
  EXPECT_EQ(value, Json::parse(R"({"a":["x <redacted> y",{"<redacted>":"<redacted><redacted>"}],"n":1})"));
  std::string none = "nothing";
  // An empty key would match at every position, so it has to mask nothing.
  EXPECT_EQ(qv::mcp::mask_key(none, ""), 0u);
}

const qv::mcp::Tool& tool_named(const std::string& name) {
  const auto& tools = qv::mcp::all_tools();
  const auto it = std::find_if(tools.begin(), tools.end(), [&](const qv::mcp::Tool& t) { return t.name == name; });
  EXPECT_NE(it, tools.end()) << name;
  return *it;
}

// Text and structured copy together, as the limit counts them.
std::size_t result_chars(const Json& result) {
  // Every content item is added up, so the note after a cut answer uses up the same limit as the
  // answer itself.
  std::size_t chars = 0;
  for (const Json& item : result["content"]) chars += count_chars(item["text"].get<std::string>());
  if (result.contains("structuredContent")) chars += count_chars(qv::write_json(result["structuredContent"]));
  return chars;
}

TEST(ResultBudget, AResultStaysWithinTheLimit) {
  struct Case {
    const char* what;
    std::string answer;
    unsigned status;
    std::size_t max_chars;
    bool structured;  // structuredContent is there
    bool cut;         // the answer was cut (a note follows it)
  };
  const std::string small = listing(3);
  const std::string mid = listing(150);  // one copy fits 6000, two do not
  // The structured copy is dropped for two separate reasons: both copies together exceed the
  // limit, or a number would be rounded by a client that reads doubles. In the second case the
  // text is still handed over whole.
  const std::vector<Case> cases = {
      {"both copies fit", small, 200, 6000, true, false},
      {"only the text fits", mid, 200, 6000, false, false},
      {"the text does not fit", listing(5000), 200, 6000, false, true},
      {"not JSON, too long", std::string(20000, 'z'), 200, 6000, false, true},
      {"a number a value would round", R"({"id":123456789012345678901234567890})", 200, 6000, false, false},
      {"a number no double holds", R"({"n":1e400})", 200, 6000, false, false},
      {"a 64-bit id past 2^53", R"({"code":0,"data":{"id":1868548141708648448}})", 200, 6000, false, false},
      {"an error status over the limit", listing(5000), 500, 6000, false, true},
  };
  // listing(150) is 3574 characters, so one copy fits and two, at 7148, do not. These checks fail
  // first if a change to listing() moves it out of that range.
  ASSERT_LT(count_chars(mid), 6000u);
  ASSERT_GT(2 * count_chars(mid), 6000u);
  const qv::mcp::Tool& tool = tool_named("env_list");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qv::Outcome outcome = qv::Outcome::answered(qv::ByteBuffer(c.answer), c.status, "Reason");
    const Json result = qv::mcp::call_result(outcome, tool, {.max_chars = c.max_chars});
    EXPECT_LE(result_chars(result), c.max_chars);
    EXPECT_EQ(result.contains("structuredContent"), c.structured);
    // The flag follows the status alone; a long error answer is cut like any other and still
    // marked as an error.
    EXPECT_EQ(result["isError"], c.status >= 400);
    const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
    // An uncut answer must be the original text itself. Parsing and writing it again could change
    // a number such as 1e400.
    if (!c.cut) {
      EXPECT_EQ(text, c.answer) << "the answer whole, digit for digit";
      continue;
    }
    // The note is a content item of its own, which keeps the cut JSON before it parseable. It has
    // to name the limit and pageSize, an argument that asks for less, without command-line dashes.
    const std::string& note = result["content"][1]["text"].get_ref<const std::string&>();
    EXPECT_NE(note.find("cut to fit the result limit of " + std::to_string(c.max_chars)), std::string::npos) << note;
    EXPECT_NE(note.find("pageSize"), std::string::npos) << note;
    EXPECT_EQ(note.find("--"), std::string::npos) << note;
    // The run of z characters is cut as plain text, so only answers that began as an object must
    // still parse.
    if (c.answer.front() == '{') {
      EXPECT_TRUE(Json::accept(text));
    }
  }
}

TEST(ResultBudget, TheKeyReachesNoResult) {
  // The key holds a literal backslash followed by u0041, which JSON writes with the backslash
  // doubled. Decoding it once too often would turn that part into the letter A, and the key would
  // no longer match.
  const std::string key = "key-\\u0041-9f2c";
  const qv::mcp::Tool& tool = tool_named("env_list");
  struct Case {
    const char* what;
    std::string answer;
    std::string reason;
    std::size_t max_chars;
  };
  const std::vector<Case> cases = {
      {"echoed in a JSON answer", R"({"echo":"Bearer key-\\u0041-9f2c"})", "OK", 6000},
      {"written with escapes", R"({"echo":"Bearer \u006bey-\\u0041-9f2c"})", "OK", 6000},
      {"in a member name", R"({"key-\\u0041-9f2c":1})", "OK", 6000},
      {"in a page that is not JSON", "<p>Authorization: Bearer key-\\u0041-9f2c</p>", "OK", 6000},
      {"in the reason phrase", "{}", "Bad key key-\\u0041-9f2c", 6000},
      {"in a cut answer", listing(3000, "key-\\\\u0041-9f2c"), "OK", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Status 401 makes each case an error result. The reason phrase case depends on it: its answer
    // is an empty object, so the mask can only show up if the reason is part of the result.
    const qv::Outcome outcome = qv::Outcome::answered(qv::ByteBuffer(c.answer), 401, c.reason);
    const Json result = qv::mcp::call_result(outcome, tool, {.max_chars = c.max_chars, .key = key});
    const std::string shown = qv::write_json(result);
    // Writing the result doubles the key's backslash again, so a search for the whole key could
    // miss a leak. Its last four characters read the same in any of these forms.
    EXPECT_EQ(shown.find("9f2c"), std::string::npos) << shown.substr(0, 300);
    EXPECT_NE(shown.find("<redacted>"), std::string::npos) << shown.substr(0, 300);
  }
}

TEST(ResultBudget, FailuresAreWordedForAModel) {
  using namespace std::chrono_literals;
  const std::string url = "http://127.0.0.1:50325/api/env/start";
  // The address and port are the same for all request failures, so the cases differ only in kind,
  // phase and cause, and can expect port 50325 in the words.
  const auto request = [&](qv::FailureKind kind, std::optional<qv::Phase> phase, qv::FailureCause cause) {
    return qv::Failure{qv::RequestFailure{kind, phase, url, std::move(cause), 50325}};
  };
  struct Case {
    const char* what;
    qv::Failure failure;
    std::vector<std::string> says;
  };
  // The phase decides what a model may do next: a timeout while connecting means nothing was sent
  // and the call can be repeated, while one waiting for the answer means it may have been carried
  // out. Times are worded too: 15000 ms reads as 15 s, but 1500 ms stays in milliseconds.
  const std::vector<Case> cases = {
      {"refused",
       request(qv::FailureKind::connect, qv::Phase::connect, qv::cause::OsError{ECONNREFUSED, "refused"}),
       {"Nothing was sent", "port 50325", "not running", "call the tool again"}},
      {"no answer in time",
       request(qv::FailureKind::timeout, qv::Phase::read_head, qv::cause::Deadline{15000ms, qv::Phase::read_head}),
       {"port 50325", "no answer came within 15 s", "may have been carried out"}},
      {"no connection in time",
       request(qv::FailureKind::timeout, qv::Phase::connect, qv::cause::Deadline{1500ms, qv::Phase::connect}),
       {"Nothing was sent", "within 1500 ms", "call the tool again"}},
      {"an unreadable answer",
       request(qv::FailureKind::protocol, qv::Phase::read_head, qv::cause::ProtocolError{"http", 1, "bad status"}),
       {"could not be read", "bad status", "check the current state"}},
      {"no port", qv::Failure{qv::NoPort{"/tmp/x", true}}, {"could not be found", "start the application"}},
      {"a missing member",
       qv::Failure{
           qv::BodyFailure{.check = qv::BodyFailure::Check::missing, .label = "env info", .members = {"envId"}}},
       {"env info requires `envId`", "call it again with that argument"}},
      {"arguments that are not JSON",
       qv::Failure{qv::InvalidJson{
           qv::JsonOrigin::text,
           {qv::JsonError::Place{1, 4}, "syntax error while parsing value - invalid literal", "tru", std::nullopt}}},
       {"could not be read as JSON (parse error at line 1, column 4: syntax error while parsing value - invalid "
        "literal; last read: 'tru')",
        "call the tool again with an object"}},
      {"two members at once",
       qv::Failure{qv::BodyFailure{.check = qv::BodyFailure::Check::both_of, .label = "env x", .members = {"a", "b"}}},
       {"exactly one of `a` or `b`", "only one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string words = qv::mcp::model_words(c.failure);
    // Only fragments are looked for, so the sentences around them can be reworded without breaking
    // the test.
    for (const std::string& part : c.says) EXPECT_NE(words.find(part), std::string::npos) << words;
    for (const std::string_view never : {"--", "qv-cli", "json-data", "qvhttp", "RequestError"}) {
      EXPECT_EQ(words.find(never), std::string::npos) << words;
    }
  }
  const std::string status = qv::mcp::http_error_words(404, "Not Found");
  EXPECT_NE(status.find("HTTP status 404 Not Found"), std::string::npos) << status;
  // With no reason phrase to repeat, the hint about the key has to come from the status code.
  EXPECT_NE(qv::mcp::http_error_words(401, "").find("key"), std::string::npos);
}

TEST(ResultBudget, EveryToolAnnouncesTheLimit) {
  // One tool has no _meta and the other already has a member in it: the limit must create the
  // object in the first and join the existing one in the second, leaving x as it was.
  Json list = {{"tools", Json::array({{{"name", "a"}}, {{"name", "b"}, {"_meta", {{"x", 1}}}}})}};
  qv::mcp::announce_result_budget(list, 12345);
  for (const Json& tool : list["tools"]) EXPECT_EQ(tool["_meta"][std::string(qv::mcp::kResultSizeHintKey)], 12345);
  EXPECT_EQ(list["tools"][1]["_meta"]["x"], 1);
}

}  // namespace
}  // namespace mcptest::result_budget_test
