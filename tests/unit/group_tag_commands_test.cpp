// group and tag commands, from command line to request plan.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "plan_cases.hpp"

namespace qv::group_tag_commands_test {
namespace {

// One fixture serves both suites below, and it holds no state. The Group and Tag prefixes keep the
// two sets of generated test names apart, so both can be instantiated from the same class.
class GroupTagPlans : public ::testing::TestWithParam<PlanCase> {};

// Each row goes whole to expect_plan, shared through plan_cases.hpp. In the rows below the fields
// are the arguments, the HTTP method, the path and a last text. That text is the expected body
// when a method is given and the expected error when method and path are empty; std::nullopt
// stands for a request without a body.
TEST_P(GroupTagPlans, Match) { expect_plan(GetParam()); }

// Messages that several rows share or that pair up within one command. They name the field as the
// JSON body spells it (groupName) and the flag as the command line spells it (--group-name), so
// renaming either one changes the text expected here.
const std::string kGroupEditId = "group edit requires `id`; pass --id or include it in --json-data";
const std::string kGroupEditName = "group edit requires `groupName`; pass --group-name or include it in --json-data";
// An option with a short form is named in both spellings, --ids/-i.
const std::string kGroupDeleteIds = "group delete requires `ids`; pass --ids/-i or include it in --json-data";
const std::string kTagEditId = "tag edit requires `id`; pass --id or include it in --json-data";
const std::string kTagEditName = "tag edit requires `tagName`; pass --tag-name or include it in --json-data";
const std::string kTagCreateName = "tag create requires `tagName`; pass --tag-name or include it in --json-data";

// Flags win over --json-data: --id 5 replaces the 1 in the JSON, and -i 1 replaces the whole list
// [7,8] instead of adding to it. An empty name still counts as given, while null counts as
// missing. ids must be an array with at least one element, but its elements are not checked, so
// ["a"] passes and "1" or [] does not. A payload that is no object is refused before required
// fields are looked for, which is why null for delete gives the object message. 4294967295 is the
// largest unsigned 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Group, GroupTagPlans,
    ::testing::Values(
        PlanCase{{"group", "list"}, "POST", "/api/envgroup/page", R"({"pageNo":1,"pageSize":10})"},
        PlanCase{{"group", "list", "--group-name", "a", "--page-size", "50"},
                 "POST",
                 "/api/envgroup/page",
                 R"({"groupName":"a","pageNo":1,"pageSize":50})"},
        PlanCase{{"group", "list", "--page-no", "4294967295"},
                 "POST",
                 "/api/envgroup/page",
                 R"({"pageNo":4294967295,"pageSize":10})"},
        // defaults fill null, but keep any other value from --json-data
        PlanCase{{"group", "list", "--json-data", R"({"pageNo":null})"},
                 "POST",
                 "/api/envgroup/page",
                 R"({"pageNo":1,"pageSize":10})"},
        PlanCase{{"group", "list", "--json-data", R"({"pageNo":"2","x":[1]})"},
                 "POST",
                 "/api/envgroup/page",
                 R"({"pageNo":"2","pageSize":10,"x":[1]})"},
        PlanCase{{"group", "list", "--json-data", "[1]"}, "", "", "group list payload must be a JSON object"},
        PlanCase{{"group", "edit", "--id", "5", "--group-name", "x"},
                 "POST",
                 "/api/envgroup/edit",
                 R"({"groupName":"x","id":5})"},
        PlanCase{{"group", "edit", "--id", "5"}, "", "", kGroupEditName},
        PlanCase{{"group", "edit", "--group-name", "x"}, "", "", kGroupEditId},
        PlanCase{{"group", "edit"}, "", "", kGroupEditId},  // id is checked first
        PlanCase{{"group", "edit", "--group-name", "x", "--json-data", R"({"id":null})"}, "", "", kGroupEditId},
        // presence only: the type is not checked
        PlanCase{{"group", "edit", "--json-data", R"({"id":"7","groupName":5})"},
                 "POST",
                 "/api/envgroup/edit",
                 R"({"groupName":5,"id":"7"})"},
        PlanCase{{"group", "edit", "--id", "5", "--json-data", R"({"id":1,"groupName":"old"})", "--group-name", "new"},
                 "POST",
                 "/api/envgroup/edit",
                 R"({"groupName":"new","id":5})"},
        PlanCase{{"group", "create", "--group-name", ""}, "POST", "/api/envgroup/create", R"({"groupName":""})"},
        PlanCase{{"group", "create"},
                 "",
                 "",
                 "group create requires `groupName`; pass --group-name or include it in --json-data"},
        PlanCase{{"group", "delete", "-i", "1", "-i", "2"}, "POST", "/api/envgroup/delete", R"({"ids":[1,2]})"},
        PlanCase{{"group", "delete", "-i", "1", "--json-data", R"({"ids":[7,8]})"},
                 "POST",
                 "/api/envgroup/delete",
                 R"({"ids":[1]})"},
        PlanCase{
            {"group", "delete", "--json-data", R"({"ids":["a"]})"}, "POST", "/api/envgroup/delete", R"({"ids":["a"]})"},
        PlanCase{{"group", "delete", "--json-data", R"({"ids":"1"})"}, "", "", kGroupDeleteIds},
        PlanCase{{"group", "delete", "--json-data", R"({"ids":[]})"}, "", "", kGroupDeleteIds},
        PlanCase{{"group", "delete"}, "", "", kGroupDeleteIds},
        PlanCase{{"group", "delete", "--json-data", "null"}, "", "", "group delete payload must be a JSON object"}));

// tag list shows the order of the steps: [1] is accepted here though group list refuses it,
// because no body is sent, yet the text x still fails since --json-data is parsed whatever the
// route. Repeated ids keep their command-line order across -i and --ids, and 18446744073709551615,
// the largest unsigned 64-bit value, must come out exact and not as a rounded or negative number.
// Keys without a flag, such as color, pass through. With both fields missing, edit reports id
// first, as for groups.
INSTANTIATE_TEST_SUITE_P(
    Tag, GroupTagPlans,
    ::testing::Values(
        // a GET route: the body is assembled, then dropped
        PlanCase{{"tag", "list"}, "GET", "/api/envtag/all", std::nullopt},
        PlanCase{{"tag", "list", "--json-data", "[1]"}, "GET", "/api/envtag/all", std::nullopt},
        PlanCase{{"tag", "list", "--json-data", R"({"a":1})"}, "GET", "/api/envtag/all", std::nullopt},
        PlanCase{{"tag", "list", "--json-data", "x"},
                 "",
                 "",
                 "invalid JSON for --json-data: parse error at line 1, column 1: syntax error while parsing value - "
                 "invalid literal; last read: 'x'"},
        PlanCase{{"tag", "edit", "--id", "3", "--tag-name", "vip"},
                 "POST",
                 "/api/envtag/edit",
                 R"({"id":3,"tagName":"vip"})"},
        PlanCase{{"tag", "edit", "--id", "3"}, "", "", kTagEditName},
        PlanCase{{"tag", "edit", "--tag-name", "vip"}, "", "", kTagEditId},
        PlanCase{{"tag", "edit"}, "", "", kTagEditId},
        PlanCase{{"tag", "edit", "--json-data", R"("x")"}, "", "", "tag edit payload must be a JSON object"},
        PlanCase{{"tag", "create", "--json-data", R"({"tagName":"vip","color":"red"})"},
                 "POST",
                 "/api/envtag/create",
                 R"({"color":"red","tagName":"vip"})"},
        PlanCase{{"tag", "create", "--tag-name", ""}, "POST", "/api/envtag/create", R"({"tagName":""})"},
        PlanCase{{"tag", "create"}, "", "", kTagCreateName},
        PlanCase{{"tag", "create", "--json-data", R"({"tagName":null})"}, "", "", kTagCreateName},
        PlanCase{{"tag", "create", "--json-data", R"("vip")"}, "", "", "tag create payload must be a JSON object"},
        PlanCase{{"tag", "delete", "-i", "18446744073709551615", "--ids", "0"},
                 "POST",
                 "/api/envtag/delete",
                 R"({"ids":[18446744073709551615,0]})"},
        PlanCase{{"tag", "delete", "--json-data", R"({"ids":{}})"},
                 "",
                 "",
                 "tag delete requires `ids`; pass --ids/-i or include it in --json-data"}));

// Values of the wrong form never reach a body: the parser refuses them, naming the flag.
TEST(GroupTagFlags, ParserRefusesMalformedValues) {
  // Each row pairs the arguments with the text the error has to contain. The numbers sit one past
  // the end of their range: 4294967296 is 2^32 for a page number and 18446744073709551616 is 2^64
  // for an id. A list is given by repeating the flag, so 1,2 is one bad value and not two ids. The
  // last row gives tag list a flag that belongs to other tag commands.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"group", "list", "--page-no", "4294967296"}, "'--page-no <PAGE_NO>'"},
      {{"group", "list", "--page-size", "x"}, "'--page-size <PAGE_SIZE>'"},
      {{"group", "edit", "--id", "-1"}, "'--id <ID>'"},
      {{"group", "delete", "-i", "1,2"}, "'--ids <IDS>'"},
      {{"tag", "delete", "-i", "18446744073709551616"}, "'--ids <IDS>'"},
      {{"tag", "delete", "--ids", "-1"}, "'--ids <IDS>'"},
      {{"tag", "list", "--tag-name", "x"}, "--tag-name"},
  };
  for (const auto& [args, mention] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Display d = display_of(args);
    // A refusal is a Display meant for standard error with status 2, so no plan is built for any
    // of these rows.
    EXPECT_EQ(d.exit_status, 2);
    EXPECT_TRUE(d.to_stderr);
    // Only the first line is searched, so a flag that shows up in later lines cannot satisfy the
    // check. If there is no line break, find gives npos and substr takes the whole text.
    EXPECT_NE(d.text.substr(0, d.text.find('\n')).find(mention), std::string::npos) << d.text;
  }
}

}  // namespace
}  // namespace qv::group_tag_commands_test
