// schedule commands, from command line to request plan, and the identifier that
// subtask-detail and subtask-cancel append to their path.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "plan_cases.hpp"

namespace qv::schedule_commands_test {
namespace {

// Keeps the schedule cases in a suite of their own; the prefixes below split them into lists,
// tasks, subtask paths and path encoding, so one group can be run with a gtest filter.
class SchedulePlans : public ::testing::TestWithParam<PlanCase> {};

// The expected path is compared along with the body, which matters for the subtask commands, where
// the identifier is part of the path. Failing cases have an empty method and path and carry the
// error text in the body's position.
TEST_P(SchedulePlans, Match) { expect_plan(GetParam()); }

// Ends in a slash because the identifier is appended straight after it. Only the path gets the
// encoded form; the body keeps the identifier as given. So 1?x=2#f ends the path as 1%3Fx%3D2%23f
// but stays 1?x=2#f in the JSON. A percent sign is encoded too, which turns %2F into %252F, and ü
// becomes its two UTF-8 bytes, %C3%BC.
const std::string kDetail = "/api/cloudphone/rpa/subTask/detail/";
// The same encoding applies here: 7/../../task/cancel becomes 7%2F..%2F..%2Ftask%2Fcancel, so its
// slashes add no segments below this prefix.
const std::string kCancel = "/api/cloudphone/rpa/subTask/cancel/";
// The end of a list body, closing brace included. These three keys sort after pageSize, so the
// text can be appended to a first part that ends in a comma. It is also the expected ending when
// --json-data supplies "taskState":2, because a key whose flag is missing is written as null over
// the given value.
const std::string kListNulls = R"("taskName":null,"taskState":null,"templateTitle":null})";
// Expected when an id is present but unusable. Despite the wording, some strings get this message
// too: the empty string, "." and "..", while "..." is accepted. An id that is absent altogether
// gives a different message, the one that asks for the flag or --json-data.
const std::string kDetailType = "schedule subtask-detail requires `id` to be a string or number";
// The cancel counterpart, expected for true, for an object and for "..".
const std::string kCancelType = "schedule subtask-cancel requires `id` to be a string or number";

// Each body carries its full set of keys, with null for a flag that was not given. An empty flag
// value still counts as given: --search-key "" sends "" and replaces "lost" from --json-data.
// Likewise --task-state 0 is sent as 0, not null. Page values are looked up in order: the flag,
// then --json-data, then the defaults 1 and 10. So pageSize 30 from --json-data is kept, while a
// null pageSize falls back to 10. The action is fixed by the command, so "Cancel" in --json-data
// turns back into "List".
INSTANTIATE_TEST_SUITE_P(
    Lists, SchedulePlans,
    ::testing::Values(
        PlanCase{{"schedule", "template-market"},
                 "POST",
                 "/api/cloudphone/rpa/template/market/page",
                 R"({"action":"TemplateMarket","pageNo":1,"pageSize":10,"searchKey":null})"},
        PlanCase{{"schedule", "template-market", "--search-key", "", "--page-no", "3", "--json-data",
                  R"({"searchKey":"lost","pageSize":null})"},
                 "POST",
                 "/api/cloudphone/rpa/template/market/page",
                 R"({"action":"TemplateMarket","pageNo":3,"pageSize":10,"searchKey":""})"},
        PlanCase{{"schedule", "template-market", "--json-data", "[1]"},
                 "",
                 "",
                 "schedule template-market payload must be a JSON object"},
        PlanCase{{"schedule", "template-personal"},
                 "POST",
                 "/api/cloudphone/rpa/template/personal/page",
                 R"({"action":"TemplatePersonal","desc":null,"pageNo":1,"pageSize":10,"searchKey":null})"},
        PlanCase{
            {"schedule", "template-personal", "--desc", "d", "--page-size", "18446744073709551615"},
            "POST",
            "/api/cloudphone/rpa/template/personal/page",
            R"({"action":"TemplatePersonal","desc":"d","pageNo":1,"pageSize":18446744073709551615,"searchKey":null})"},
        PlanCase{{"schedule", "list"},
                 "POST",
                 "/api/cloudphone/rpa/task/page",
                 R"({"action":"List","enabled":null,"pageNo":1,"pageSize":10,)" + kListNulls},
        // always-written keys replace --json-data, the page keys only default
        PlanCase{{"schedule", "list", "--json-data", R"({"taskState":2,"pageSize":30,"action":"Cancel"})"},
                 "POST",
                 "/api/cloudphone/rpa/task/page",
                 R"({"action":"List","enabled":null,"pageNo":1,"pageSize":30,)" + kListNulls},
        PlanCase{{"schedule", "list", "--enabled", "false", "--task-name", "n", "--template-title", "t", "--task-state",
                  "3"},
                 "POST",
                 "/api/cloudphone/rpa/task/page",
                 R"({"action":"List","enabled":false,"pageNo":1,"pageSize":10,"taskName":"n","taskState":3,)"
                 R"("templateTitle":"t"})"},
        PlanCase{{"schedule", "subtask-list"},
                 "POST",
                 "/api/cloudphone/rpa/subTask/page",
                 R"({"action":"SubtaskList","beginTime":null,"cloudPhoneId":null,"cloudPhoneName":null,"endTime":null,)"
                 R"("pageNo":1,"pageSize":10,"taskId":null,"taskName":null,"taskState":null,"templateId":null,)"
                 R"("templateTitle":null})"},
        PlanCase{{"schedule",           "subtask-list",
                  "--task-id",          "1",
                  "--task-name",        "a",
                  "--task-state",       "0",
                  "--template-id",      "2",
                  "--template-title",   "b",
                  "--cloud-phone-id",   "3",
                  "--cloud-phone-name", "c",
                  "--begin-time",       "2024-01-01 00:00:00",
                  "--end-time",         "x",
                  "--page-no",          "4",
                  "--page-size",        "5"},
                 "POST",
                 "/api/cloudphone/rpa/subTask/page",
                 R"({"action":"SubtaskList","beginTime":"2024-01-01 00:00:00","cloudPhoneId":3,"cloudPhoneName":"c",)"
                 R"("endTime":"x","pageNo":4,"pageSize":5,"taskId":1,"taskName":"a","taskState":0,"templateId":2,)"
                 R"("templateTitle":"b"})"},
        PlanCase{{"schedule", "subtask-list", "--json-data", "{"},
                 "",
                 "",
                 "invalid JSON for --json-data: parse error at line 1, column 2: syntax error while parsing object "
                 "key - unexpected end of input; expected string literal"}));

// For create-once-task, scheduleName "x" from --json-data is lost, since the missing flag writes
// null over it, but the unknown key "other" stays. An array gets neither the action nor the null
// keys. cancel is stricter: it needs an object and an id. Its id keeps the type it came with, so
// --id 7 sends the number 7 and "id":"7" in --json-data sends the string.
INSTANTIATE_TEST_SUITE_P(
    TasksAndCancel, SchedulePlans,
    ::testing::Values(
        PlanCase{{"schedule", "create-once-task"},
                 "POST",
                 "/api/cloudphone/rpa/onceTask/save",
                 R"({"action":"CreateOnceTask","cloudPhoneId":null,"description":null,"scheduleName":null,)"
                 R"("templateId":null,"templateParameter":null})"},
        // the parameter stays text
        PlanCase{{"schedule", "create-once-task", "--cloud-phone-id", "12", "--schedule-name", "nightly",
                  "--template-id", "3", "--template-parameter", R"({"a":1})"},
                 "POST",
                 "/api/cloudphone/rpa/onceTask/save",
                 R"({"action":"CreateOnceTask","cloudPhoneId":12,"description":null,"scheduleName":"nightly",)"
                 R"("templateId":3,"templateParameter":"{\"a\":1}"})"},
        // no rules: any --json-data value goes out as given, and an object cannot supply the five keys
        PlanCase{
            {"schedule", "create-once-task", "--json-data", "[1]"}, "POST", "/api/cloudphone/rpa/onceTask/save", "[1]"},
        PlanCase{{"schedule", "create-once-task", "--json-data", R"({"scheduleName":"x","other":1})"},
                 "POST",
                 "/api/cloudphone/rpa/onceTask/save",
                 R"({"action":"CreateOnceTask","cloudPhoneId":null,"description":null,"other":1,"scheduleName":null,)"
                 R"("templateId":null,"templateParameter":null})"},
        PlanCase{{"schedule", "cancel", "--id", "7"},
                 "POST",
                 "/api/cloudphone/rpa/task/cancel",
                 R"({"action":"Cancel","id":7})"},
        PlanCase{{"schedule", "cancel", "--json-data", R"({"id":"7"})"},
                 "POST",
                 "/api/cloudphone/rpa/task/cancel",
                 R"({"action":"Cancel","id":"7"})"},
        PlanCase{
            {"schedule", "cancel"}, "", "", "schedule cancel requires `id`; pass --id or include it in --json-data"},
        PlanCase{
            {"schedule", "cancel", "--json-data", "true"}, "", "", "schedule cancel payload must be a JSON object"}));

// The two commands treat --id differently. With --id 5 and {"id":9}, subtask-detail asks for path
// 5 and leaves 9 in the body; with --id 7 and {"id":"x"}, subtask-cancel uses 7 in both places.
// Because the flag alone settles the detail path, subtask-detail accepts [1] as a body when --id
// is given, but without the flag it needs an object to read the id from. Numbers from --json-data
// are written into the path as text, so -3 and 1.5 are allowed there.
INSTANTIATE_TEST_SUITE_P(
    SubtaskPaths, SchedulePlans,
    ::testing::Values(
        // subtask-detail: the flag only names the path, never the body
        PlanCase{{"schedule", "subtask-detail", "--id", "42"}, "POST", kDetail + "42", R"({"action":"SubtaskDetail"})"},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":9})"},
                 "POST",
                 kDetail + "9",
                 R"({"action":"SubtaskDetail","id":9})"},
        PlanCase{{"schedule", "subtask-detail", "--id", "5", "--json-data", R"({"id":9})"},
                 "POST",
                 kDetail + "5",
                 R"({"action":"SubtaskDetail","id":9})"},
        PlanCase{{"schedule", "subtask-detail", "--id", "5", "--json-data", "[1]"}, "POST", kDetail + "5", "[1]"},
        PlanCase{{"schedule", "subtask-detail", "--id", "18446744073709551615"},
                 "POST",
                 kDetail + "18446744073709551615",
                 R"({"action":"SubtaskDetail"})"},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":-3})"},
                 "POST",
                 kDetail + "-3",
                 R"({"action":"SubtaskDetail","id":-3})"},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":1.5})"},
                 "POST",
                 kDetail + "1.5",
                 R"({"action":"SubtaskDetail","id":1.5})"},
        PlanCase{{"schedule", "subtask-detail"},
                 "",
                 "",
                 "schedule subtask-detail requires `id`; pass the CLI flag or include it in --json-data"},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":null})"}, "", "", kDetailType},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":""})"}, "", "", kDetailType},
        PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":[1]})"}, "", "", kDetailType},
        PlanCase{{"schedule", "subtask-detail", "--json-data", "[1]"},
                 "",
                 "",
                 "schedule subtask-detail payload must be a JSON object"},
        // subtask-cancel: flag and body share the one value
        PlanCase{{"schedule", "subtask-cancel", "--id", "42"},
                 "POST",
                 kCancel + "42",
                 R"({"action":"SubtaskCancel","id":42})"},
        PlanCase{{"schedule", "subtask-cancel", "--id", "7", "--json-data", R"({"id":"x"})"},
                 "POST",
                 kCancel + "7",
                 R"({"action":"SubtaskCancel","id":7})"},
        PlanCase{{"schedule", "subtask-cancel", "--json-data", R"({"id":"abc"})"},
                 "POST",
                 kCancel + "abc",
                 R"({"action":"SubtaskCancel","id":"abc"})"},
        PlanCase{{"schedule", "subtask-cancel", "--json-data", R"({"id":true})"}, "", "", kCancelType},
        PlanCase{{"schedule", "subtask-cancel", "--json-data", R"({"id":{}})"}, "", "", kCancelType},
        PlanCase{{"schedule", "subtask-cancel"},
                 "",
                 "",
                 "schedule subtask-cancel requires `id`; pass --id or include it in --json-data"},
        PlanCase{{"schedule", "subtask-cancel", "--json-data", "[1]"},
                 "",
                 "",
                 "schedule subtask-cancel payload must be a JSON object"}));

// An identifier from --json-data stays one path segment: everything outside A-Z a-z 0-9 - . _ ~
// is percent-encoded, and the dot segments are refused, so it cannot reach another route.
INSTANTIATE_TEST_SUITE_P(
    SubtaskPathSafety, SchedulePlans,
    ::testing::Values(PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"Az09-._~"})"},
                               "POST",
                               kDetail + "Az09-._~",
                               R"({"action":"SubtaskDetail","id":"Az09-._~"})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"../../../env/closeAll"})"},
                               "POST",
                               kDetail + "..%2F..%2F..%2Fenv%2FcloseAll",
                               R"({"action":"SubtaskDetail","id":"../../../env/closeAll"})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"1?x=2#f"})"},
                               "POST",
                               kDetail + "1%3Fx%3D2%23f",
                               R"({"action":"SubtaskDetail","id":"1?x=2#f"})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"a b\r\nX: y"})"},
                               "POST",
                               kDetail + "a%20b%0D%0AX%3A%20y",
                               R"({"action":"SubtaskDetail","id":"a b\r\nX: y"})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"%2F\\ü"})"},
                               "POST",
                               kDetail + "%252F%5C%C3%BC",
                               R"({"action":"SubtaskDetail","id":"%2F\\ü"})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"..."})"},
                               "POST",
                               kDetail + "...",
                               R"({"action":"SubtaskDetail","id":"..."})"},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":".."})"}, "", "", kDetailType},
                      PlanCase{{"schedule", "subtask-detail", "--json-data", R"({"id":"."})"}, "", "", kDetailType},
                      PlanCase{{"schedule", "subtask-cancel", "--json-data", R"({"id":".."})"}, "", "", kCancelType},
                      PlanCase{{"schedule", "subtask-cancel", "--json-data", R"({"id":"7/../../task/cancel"})"},
                               "POST",
                               kCancel + "7%2F..%2F..%2Ftask%2Fcancel",
                               R"({"action":"SubtaskCancel","id":"7/../../task/cancel"})"}));

// These values must be stopped while the command line is read, before any plan exists. The flags
// are narrower than --json-data: --id refuses -1 and ../x, although the same kinds of id are
// accepted from JSON for subtask-detail. 18446744073709551616 is one more than the largest
// unsigned 64-bit value, which the cases above accept for --page-size and --id. 256 is one more
// than fits in eight bits.
TEST(ScheduleFlags, ParserRefusesMalformedValues) {
  // Each entry pairs the arguments with the fragment the error must contain. The fragment includes
  // the single quotes and the value name, so renaming a placeholder breaks the test as well.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"schedule", "list", "--task-state", "256"}, "'--task-state <TASK_STATE>'"},
      {{"schedule", "list", "--enabled", "yes"}, "'--enabled <true|false>'"},
      {{"schedule", "subtask-list", "--task-id", "1a"}, "'--task-id <TASK_ID>'"},
      {{"schedule", "subtask-detail", "--id", "-1"}, "'--id <ID>'"},
      {{"schedule", "subtask-cancel", "--id", "../x"}, "'--id <ID>'"},
      {{"schedule", "create-once-task", "--cloud-phone-id", "18446744073709551616"},
       "'--cloud-phone-id <CLOUD_PHONE_ID>'"},
  };
  for (const auto& [args, mention] : cases) {
    // The arguments are the only thing that identifies a case, as several of them expect the same
    // '--id <ID>' fragment.
    SCOPED_TRACE(testing::PrintToString(args));
    // A refused command line ends in a Display, with text and an exit status, where a valid one
    // would give a request plan.
    const Display d = display_of(args);
    EXPECT_EQ(d.exit_status, 2);
    // Only the first line is searched, so a mention of the flag further down cannot satisfy the
    // check. If the text has no newline, find returns npos and substr takes the whole text. The
    // full text is printed on failure.
    EXPECT_NE(d.text.substr(0, d.text.find('\n')).find(mention), std::string::npos) << d.text;
  }
}

// Only --task-state has a help text; --enabled shows the two words.
TEST(ScheduleFlags, HelpOfList) {
  // Only the text is kept here; this test does not check the exit status of --help.
  const std::string help = display_of({"schedule", "list", "--help"}).text;
  // The newline right after the value name is part of the match, so a description added on the
  // same line would fail this check. The leading spaces fix the indentation too.
  EXPECT_NE(help.find("      --enabled <true|false>\n"), std::string::npos) << help;
  EXPECT_NE(help.find("      --task-name <TASK_NAME>\n"), std::string::npos) << help;
  // The sentence is matched up to its line end but not tied to the flag above it, so this check
  // would still pass if the text appeared under another flag. The numbers it lists are the ones
  // --task-state takes, such as the 3 sent by the list case above.
  EXPECT_NE(help.find("Schedule status. 0=awaiting-execution, 1=executing, 2=completed, 3=cancelled\n"),
            std::string::npos)
      << help;
}

}  // namespace
}  // namespace qv::schedule_commands_test
