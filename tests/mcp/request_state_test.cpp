// The sealed state of a stateless confirmation, and the question and answer both revisions
// share: what verifies, what lapses, what counts as a yes, and what a dialog is shown.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/confirmation.hpp"
#include "mcp/request_state.hpp"
#include "mcp/tool_catalog.hpp"

namespace mcptest::request_state_test {
namespace {

using qv::Json;
using qv::mcp::RequestStateSeal;
using Check = RequestStateSeal::Check;

// A fixed instant handed to both seal and check, so the outcomes do not depend on the real clock.
const RequestStateSeal::Clock::time_point kNow{std::chrono::milliseconds(1'800'000'000'000)};

// Throws on an unknown name, so a tool missing from the catalog stops the test with that name in
// the message.
const qv::mcp::Tool& tool_named(std::string_view name) {
  for (const qv::mcp::Tool& tool : qv::mcp::all_tools()) {
    if (tool.name == name) return tool;
  }
  throw std::runtime_error("no tool " + std::string(name));
}

// Seals three states, then checks them with one thing changed at a time: the key, the tool, the
// arguments, the text or the time.
TEST(RequestState, VerifiesOnlyForItsOwnToolArgumentsKeyAndTime) {
  const RequestStateSeal seal("k1-0123456789abcdef0123456789abcdef");
  const Json args = {{"envIds", {"E1", "E2"}}, {"removeEnvData", true}};
  const std::string state = seal.seal("env_delete", &args, kNow);

  const Json same_other_order = Json::parse(R"({"removeEnvData":true,"envIds":["E1","E2"]})");
  const Json other_ids = {{"envIds", {"E1", "E3"}}, {"removeEnvData", true}};
  const Json fewer = {{"envIds", {"E1", "E2"}}};
  const Json empty = Json::object();
  // Doubles of this size lie 256 apart, so an id that passed through one would lose its last
  // digits. The two ids differ by 49 and must not count as the same.
  const Json big_id = Json::parse(R"({"ids":[1868548141708648449]})");
  const Json rounded_id = Json::parse(R"({"ids":[1868548141708648400]})");
  const std::string big_state = seal.seal("cloudphone_delete", &big_id, kNow);
  // A null pointer means that the call had no arguments at all, which the cases below keep apart
  // from an empty object in both directions.
  const std::string no_args_state = seal.seal("cloudphone_reset", nullptr, kNow);

  struct Case {
    const char* what;
    const RequestStateSeal* by;
    std::string state;
    std::string tool;
    const Json* args;
    RequestStateSeal::Clock::time_point at;
    Check expected;
  };
  const RequestStateSeal other_key("k2-0123456789abcdef0123456789abcdef");
  std::string flipped = state;
  // Swaps the last digit for another hex digit, so length and alphabet stay right and only the
  // comparison of the code can refuse it.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  std::string later = state;
  // Index 3 is the first character after "v1.". A 1 becomes 2 and a 9 becomes 8, so the time
  // remains a number but is no longer the one that was sealed.
  later[3] = later[3] == '9' ? '8' : static_cast<char>(later[3] + 1);  // its time moved on
  // The lifetime excludes its end: one millisecond before it the state is valid, exactly at it
  // lapsed. Lapsed is kept for a genuine state that is too old; any mismatch is forged.
  const std::vector<Case> cases = {
      {"as made", &seal, state, "env_delete", &args, kNow, Check::valid},
      {"members in another order", &seal, state, "env_delete", &same_other_order, kNow, Check::valid},
      {"just before it lapses", &seal, state, "env_delete", &args,
       kNow + qv::mcp::kStateLifetime - std::chrono::milliseconds(1), Check::valid},
      {"when it lapses", &seal, state, "env_delete", &args, kNow + qv::mcp::kStateLifetime, Check::lapsed},
      {"other ids", &seal, state, "env_delete", &other_ids, kNow, Check::forged},
      {"a member left out", &seal, state, "env_delete", &fewer, kNow, Check::forged},
      {"an empty object", &seal, state, "env_delete", &empty, kNow, Check::forged},
      {"no arguments", &seal, state, "env_delete", nullptr, kNow, Check::forged},
      {"another tool", &seal, state, "cloudphone_delete", &args, kNow, Check::forged},
      {"another key", &other_key, state, "env_delete", &args, kNow, Check::forged},
      {"one hex digit changed", &seal, flipped, "env_delete", &args, kNow, Check::forged},
      {"its time changed", &seal, later, "env_delete", &args, kNow, Check::forged},
      {"a 64-bit id, exact", &seal, big_state, "cloudphone_delete", &big_id, kNow, Check::valid},
      {"the same id rounded by a double", &seal, big_state, "cloudphone_delete", &rounded_id, kNow, Check::forged},
      {"made for no arguments", &seal, no_args_state, "cloudphone_reset", nullptr, kNow, Check::valid},
      {"made for no arguments, given {}", &seal, no_args_state, "cloudphone_reset", &empty, kNow, Check::forged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.by->check(c.state, c.tool, c.args, c.at), c.expected) << c.state;
  }
}

TEST(RequestState, TextsItDidNotMakeAreForged) {
  const RequestStateSeal seal("key");
  const Json args = Json::object();
  const std::string good = seal.seal("tag_delete", &args, kNow);
  // The part after the last dot is the genuine code, reused below behind malformed times so that
  // those texts are not refused merely for a missing code.
  const std::string mac = good.substr(good.rfind('.') + 1);
  // Covers a cut-off text, another version prefix, times that are empty, negative, in exponent
  // form or out of step with the code, a code one character too long or too short, 64 characters
  // that are not hex, and a trailing line feed.
  for (const std::string& text :
       {std::string(), std::string("v1."), std::string("v1.1."), "v2" + good.substr(2), "v1.." + mac, "v1.-5." + mac,
        "v1.1e3." + mac, "v1.9999999999999999." + mac, good + "0", good.substr(0, good.size() - 1),
        "v1.1800000600000." + std::string(64, 'g'), good + "\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(seal.check(text, "tag_delete", &args, kNow), Check::forged);
  }
  EXPECT_EQ(RequestStateSeal("").check(RequestStateSeal("").seal("tag_delete", &args, kNow), "tag_delete", &args, kNow),
            Check::forged);
}

TEST(RequestState, FreshKeysDiffer) {
  const std::string a = qv::mcp::fresh_seal_key();
  EXPECT_EQ(a.size(), 32u);
  // Two calls must give different keys, since a state sealed under one key has to be refused under
  // another.
  EXPECT_NE(a, qv::mcp::fresh_seal_key());
}

TEST(Confirmation, OnlyAnAcceptWithTheBoxTickedIsAYes) {
  using qv::mcp::Answer;
  // A yes takes the exact action "accept" and the JSON boolean true; the string "true" and the
  // number 1 are declined, and extra members do not matter. A decline stands even with the box
  // ticked. An action that is missing, unknown or not a string makes the answer unreadable, as
  // does an answer that is no object.
  const std::vector<std::pair<const char*, Answer>> cases = {
      {R"({"action":"accept","content":{"confirm":true}})", Answer::confirmed},
      {R"({"action":"accept","content":{"confirm":true,"other":1},"_meta":{}})", Answer::confirmed},
      {R"({"action":"accept","content":{"confirm":false}})", Answer::declined},
      {R"({"action":"accept","content":{"confirm":"true"}})", Answer::declined},
      {R"({"action":"accept","content":{"confirm":1}})", Answer::declined},
      {R"({"action":"accept","content":{}})", Answer::declined},
      {R"({"action":"accept"})", Answer::declined},
      {R"({"action":"decline"})", Answer::declined},
      {R"({"action":"decline","content":{"confirm":true}})", Answer::declined},
      {R"({"action":"cancel"})", Answer::dismissed},
      {R"({"action":"ACCEPT","content":{"confirm":true}})", Answer::unreadable},
      {R"({"content":{"confirm":true}})", Answer::unreadable},
      {R"({"action":true})", Answer::unreadable},
      {R"([])", Answer::unreadable},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qv::mcp::read_answer(Json::parse(text)), expected);
  }
}

TEST(Confirmation, FormCapability) {
  // An empty elicitation object counts as able to show forms, but one that lists url alone does
  // not. A value that is not an object, or null capabilities, gives false rather than an error.
  const std::vector<std::pair<const char*, bool>> cases = {
      {R"({"elicitation":{}})", true},
      {R"({"elicitation":{"form":{}}})", true},
      {R"({"elicitation":{"form":{},"url":{}}})", true},
      {R"({"elicitation":{"url":{}}})", false},
      {R"({"elicitation":true})", false},
      {R"({"sampling":{}})", false},
      {R"({})", false},
      {R"(null)", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qv::mcp::can_ask_in_form(Json::parse(text)), expected);
  }
}

TEST(Confirmation, TheQuestionNamesTheToolAndWhatItActsOn) {
  const Json args = {{"envIds", {"E1", "E2"}}, {"removeEnvData", true}};
  const std::string message = qv::mcp::confirmation_message(tool_named("env_delete"), &args);
  EXPECT_NE(message.find("env_delete"), std::string::npos) << message;
  // Strings are shown in quotes and a list is followed by its item count.
  EXPECT_NE(message.find(R"(envIds: "E1", "E2" (2 items))"), std::string::npos) << message;
  EXPECT_NE(message.find("removeEnvData: true"), std::string::npos) << message;

  // A long list is counted, a long value cut, and a line feed in a value stays out of the dialog's lines.
  Json many = Json::array();
  for (int i = 0; i < 500; ++i) many.push_back("id-" + std::to_string(i));
  // The command counts 5012 bytes, not 5009, because its line feed is measured as the four
  // characters \x0a: 5000 + 4 + 8.
  const Json big = {{"ids", many}, {"command", std::string(5000, 'x') + "\nrm -rf /"}, {"line\nfeed", 1}};
  const std::string shown = qv::mcp::confirmation_message(tool_named("cloudphone_exe_command"), &big);
  // Ten of the 500 items are shown and 490 counted, which is why id-499 must not appear further
  // down.
  EXPECT_NE(shown.find("and 490 more (500 items)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(5012 bytes in all)"), std::string::npos) << shown;
  EXPECT_LT(shown.size(), 2100u);
  EXPECT_EQ(shown.find("id-499"), std::string::npos);
  // A raw line feed from the member's name would make this six, and could pass for a line of the
  // dialog itself.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5) << shown;  // question, three members, closing line
  // Names are escaped like values, since both come from the caller's arguments.
  EXPECT_NE(shown.find("line\\x0afeed: 1"), std::string::npos) << shown;

  // However many members, the dialog stays short and still ends with what a yes means.
  Json wide = Json::object();
  // Fifty values of 1000 bytes come to 50000, far over the 2000 allowed for the whole text.
  for (int i = 0; i < 50; ++i) wide["member" + std::to_string(i)] = std::string(1000, 'v');
  const std::string cut = qv::mcp::confirmation_message(tool_named("env_delete"), &wide);
  EXPECT_LE(cut.size(), 2000u);
  // The shortening has to fall on the members and leave room for the closing sentence, which must
  // survive whole.
  EXPECT_TRUE(cut.ends_with("\nNothing is sent to the application unless you confirm.")) << cut;

  // Null arguments are put into words, so the dialog does not simply leave the place empty.
  const std::string none = qv::mcp::confirmation_message(tool_named("cloudphone_reset"), nullptr);
  EXPECT_NE(none.find("no arguments"), std::string::npos) << none;
}

}  // namespace
}  // namespace mcptest::request_state_test
