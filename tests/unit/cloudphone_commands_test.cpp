// cloudphone device commands (list to reset), from command line to request plan, plus what the
// parser shows or rejects for the group.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "plan_cases.hpp"

namespace qv::cloudphone_commands_test {
namespace {

// Runs cloudphone command lines as far as a request plan or an error and compares the outcome with
// literal text. Each PlanCase pairs the arguments with the expected method, path and body, and the
// parameterized test hands it to expect_plan. A failing case leaves method and path empty and puts
// the message where the body would stand. The tests after the tables skip the plan and look at the
// Display the parser returns, either help text or a usage error. No state is shared, so cases may
// run in any order.
class CloudphoneDevicePlans : public ::testing::TestWithParam<PlanCase> {};

// One body serves all five instantiations below. googletest names a case by its suite prefix and
// zero-based position, as in List/CloudphoneDevicePlans.Match/0, so a case inserted in the middle
// renumbers those after it.
TEST_P(CloudphoneDevicePlans, Match) { expect_plan(GetParam()); }

// Builds the case for a command line that parses but whose body is turned down. Such failures
// share exit status 2, so only the message tells them apart, and it is given in full.
PlanCase fails(std::vector<std::string> args, std::string message) {
  return PlanCase{std::move(args), "", "", std::move(message), 2};
}

// A null pageNo counts as absent and becomes 1, while a page size of 0 is a value and stays 0.
// Where a flag and --json-data both give a key the flag wins, so --page-no 3 beats 9. "[]" is
// valid JSON but has no members to fill, so it is refused. Expected bodies list their keys in
// sorted order, whatever the order of the flags.
INSTANTIATE_TEST_SUITE_P(
    List, CloudphoneDevicePlans,
    ::testing::Values(PlanCase{{"cloudphone", "list"},
                               "POST",
                               "/api/cloudphone/page",
                               R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":100})"},
                      // a default fills only an absent or null key
                      PlanCase{{"cloudphone", "list", "--page-size", "0", "--json-data", R"({"pageNo":null})"},
                               "POST",
                               "/api/cloudphone/page",
                               R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":0})"},
                      PlanCase{{"cloudphone", "list", "--bind-ip", "false", "--keyword", "x"},
                               "POST",
                               "/api/cloudphone/page",
                               R"({"bindIp":false,"keyword":"x","pageNo":1,"pageSize":100})"},
                      // the filters are always written: their nulls replace --json-data's values like any flag
                      PlanCase{{"cloudphone", "list", "--json-data", R"({"keyword":"a","bindIp":true,"pageSize":20})"},
                               "POST",
                               "/api/cloudphone/page",
                               R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":20})"},
                      PlanCase{{"cloudphone", "list", "--keyword", "x", "--page-no", "3", "--json-data",
                                R"({"keyword":"a","pageNo":9})"},
                               "POST",
                               "/api/cloudphone/page",
                               R"({"bindIp":null,"keyword":"x","pageNo":3,"pageSize":100})"},
                      fails({"cloudphone", "list", "--json-data", "[]"},
                            "cloudphone list payload must be a JSON object")));

// For create, an empty skuId passes as present but null counts as missing, and a quantity given as
// text stays text instead of becoming a number. For edit and delete the key must hold a non-empty
// array: a bare "11" or an empty list gets the same message as no key at all. Repeated -i and --id
// collect into one list in the order typed, giving ["11","12"]. A list from flags replaces the one
// in --json-data as a whole, so --ids 5 over ["1","2"] leaves ["5"].
INSTANTIATE_TEST_SUITE_P(
    CreateEditDelete, CloudphoneDevicePlans,
    ::testing::Values(
        // the model is text here, a number in brand-models
        PlanCase{{"cloudphone", "create", "--sku-id", "10002"},
                 "POST",
                 "/api/cloudphone/create",
                 R"({"quantity":1,"skuId":"10002"})"},
        PlanCase{{"cloudphone", "create", "--quantity", "50", "--sku-id", "10002"},
                 "POST",
                 "/api/cloudphone/create",
                 R"({"quantity":50,"skuId":"10002"})"},
        PlanCase{{"cloudphone", "create", "--json-data", R"({"skuId":"","quantity":"2"})"},
                 "POST",
                 "/api/cloudphone/create",
                 R"({"quantity":"2","skuId":""})"},
        fails({"cloudphone", "create", "--quantity", "2"},
              "cloudphone create requires `skuId`; pass --sku-id or include it in --json-data"),
        fails({"cloudphone", "create", "--json-data", R"({"skuId":null})"},
              "cloudphone create requires `skuId`; pass --sku-id or include it in --json-data"),
        PlanCase{{"cloudphone", "edit", "-i", "11", "--id", "12", "--env-name", "n"},
                 "POST",
                 "/api/cloudphone/edit/batch",
                 R"({"envName":"n","id":["11","12"]})"},
        // values are never split at commas
        PlanCase{{"cloudphone", "edit", "-i11,12"}, "POST", "/api/cloudphone/edit/batch", R"({"id":["11,12"]})"},
        PlanCase{{"cloudphone", "edit", "--json-data", R"({"id":[11]})"},
                 "POST",
                 "/api/cloudphone/edit/batch",
                 R"({"id":[11]})"},
        fails({"cloudphone", "edit", "--json-data", R"({"id":"11"})"},
              "cloudphone edit requires `id`; pass --id/-i or include it in --json-data"),
        fails({"cloudphone", "edit", "--env-name", "n"},
              "cloudphone edit requires `id`; pass --id/-i or include it in --json-data"),
        fails({"cloudphone", "delete"}, "cloudphone delete requires `ids`; pass --ids/-i or include it in --json-data"),
        fails({"cloudphone", "delete", "--json-data", R"({"ids":[]})"},
              "cloudphone delete requires `ids`; pass --ids/-i or include it in --json-data"),
        PlanCase{{"cloudphone", "delete", "--ids", "5", "--json-data", R"({"ids":["1","2"]})"},
                 "POST",
                 "/api/cloudphone/delete/batch",
                 R"({"ids":["5"]})"}));

// The --id flag yields a JSON number here, unlike the text ids of edit and delete.
// 18446744073709551615 is the largest unsigned 64-bit value and would lose digits if it passed
// through a double or a signed integer. The flag's numeric check does not reach --json-data, so
// {"id":"x"} goes out as it is. The required-key check asks for presence, not content, which lets
// an empty --command through. A payload of 1 is refused even though --id is given, because there
// is no object to put the id into.
INSTANTIATE_TEST_SUITE_P(
    InfoModelsCommand, CloudphoneDevicePlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "info", "--id", "1698131367043136"},
                 "POST",
                 "/api/cloudphone/info",
                 R"({"id":1698131367043136})"},
        PlanCase{{"cloudphone", "info", "--id", "18446744073709551615"},
                 "POST",
                 "/api/cloudphone/info",
                 R"({"id":18446744073709551615})"},
        PlanCase{
            {"cloudphone", "info", "--json-data", R"({"id":"x"})"}, "POST", "/api/cloudphone/info", R"({"id":"x"})"},
        fails({"cloudphone", "info"}, "cloudphone info requires `id`; pass --id or include it in --json-data"),
        fails({"cloudphone", "info", "--id", "1", "--json-data", "1"}, "cloudphone info payload must be a JSON object"),
        PlanCase{{"cloudphone", "brand-models", "--sku-id", "10002"},
                 "POST",
                 "/api/cloudphone/brand/models",
                 R"({"skuId":10002})"},
        fails({"cloudphone", "brand-models"},
              "cloudphone brand-models requires `skuId`; pass --sku-id or include it in --json-data"),
        PlanCase{{"cloudphone", "exe-command", "--id", "7", "--command", ""},
                 "POST",
                 "/api/cloudphone/exeCommand",
                 R"({"command":"","id":7})"},
        // one string, passed on as typed
        PlanCase{{"cloudphone", "exe-command", "--id", "7", "--command", "ls -la /sdcard; echo \"a b\""},
                 "POST",
                 "/api/cloudphone/exeCommand",
                 R"({"command":"ls -la /sdcard; echo \"a b\"","id":7})"},
        fails({"cloudphone", "exe-command", "--id", "7"},
              "cloudphone exe-command requires `command`; pass --command or include it in --json-data"),
        fails({"cloudphone", "exe-command", "--command", "ls"},
              "cloudphone exe-command requires `id`; pass --id or include it in --json-data")));

// No rules: whatever was assembled goes out, the identifier as text.
INSTANTIATE_TEST_SUITE_P(
    Power, CloudphoneDevicePlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "power-on"}, "POST", "/api/cloudphone/powerOn", "{}"},
        PlanCase{{"cloudphone", "power-off", "--id", "9"}, "POST", "/api/cloudphone/powerOff", R"({"id":"9"})"},
        PlanCase{{"cloudphone", "reset", "--id", "9", "--json-data", R"({"id":1,"x":true})"},
                 "POST",
                 "/api/cloudphone/newMachine",
                 R"({"id":"9","x":true})"},
        PlanCase{
            {"cloudphone", "reset", "--id", "9", "--json-data", "[1]"}, "POST", "/api/cloudphone/newMachine", "[1]"},
        PlanCase{{"cloudphone", "power-on", "--json-data", "null"}, "POST", "/api/cloudphone/powerOn", "null"},
        fails({"cloudphone", "power-off", "--json-data", "{"},
              "invalid JSON for --json-data: parse error at line 1, column 2: syntax error while parsing object key - "
              "unexpected end of input; expected string literal")));

// Expected only when the key is absent. A null is a present value for this command and falls under
// the next message, whereas create treats a null skuId as missing.
constexpr const char* kAdbMissing =
    "cloudphone update-adb requires `enableAdb`; pass --enable-adb true|false or include it in --json-data";
// Expected for a present value of any other JSON type. The cases try the text "true", null and the
// number 1, so nothing is converted to a boolean.
constexpr const char* kAdbNotBool =
    "cloudphone update-adb requires `enableAdb` to be a boolean; pass --enable-adb true|false or include it in "
    "--json-data";
// Expected when there is no ids key at all, and only once enableAdb has passed its own checks.
constexpr const char* kIdsMissing = "cloudphone update-adb requires `ids`; pass --ids ... or include it in --json-data";
// Covers a string, null and an object. A single id must still be wrapped in a list: "1" fails
// where ["1"] passes.
constexpr const char* kIdsNotArray =
    "cloudphone update-adb requires `ids` to be an array; pass --ids ... or include it in --json-data";
// An empty list has its own wording here, while delete reports an empty list as a missing key.
constexpr const char* kIdsEmpty =
    "cloudphone update-adb requires `ids` to be a non-empty array; pass --ids ... or include it in --json-data";

// Several failing cases break two rules at once to pin the order of the checks. With {"ids":[]}
// and no enableAdb, the message is about enableAdb; with {"enableAdb":1} and no ids, it is about
// the type. In the passing case with extra keys the values survive but the text is written anew:
// 1e2 becomes 100.0 and object keys are sorted. The last case shows that the object check precedes
// the others, since both flags are valid there and [1] still fails.
INSTANTIATE_TEST_SUITE_P(
    UpdateAdb, CloudphoneDevicePlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "update-adb", "--ids", "1698131367043136", "--enable-adb", "true"},
                 "POST",
                 "/api/cloudphone/updateAdb",
                 R"({"enableAdb":true,"ids":["1698131367043136"]})"},
        PlanCase{{"cloudphone", "update-adb", "-i", "1", "-i", "2", "--enable-adb", "false"},
                 "POST",
                 "/api/cloudphone/updateAdb",
                 R"({"enableAdb":false,"ids":["1","2"]})"},
        // the elements of ids and every other key go out untouched
        PlanCase{{"cloudphone", "update-adb", "--enable-adb", "true", "--json-data",
                  R"({"ids":[1,null,{"b":1,"a":2}],"n":1e2,"big":18446744073709551615,"s":"ü"})"},
                 "POST",
                 "/api/cloudphone/updateAdb",
                 R"({"big":18446744073709551615,"enableAdb":true,"ids":[1,null,{"a":2,"b":1}],"n":100.0,"s":"ü"})"},
        // the enableAdb checks come first, then ids: absent, not an array, empty
        fails({"cloudphone", "update-adb"}, kAdbMissing),
        fails({"cloudphone", "update-adb", "--json-data", R"({"ids":[]})"}, kAdbMissing),
        fails({"cloudphone", "update-adb", "--json-data", R"({"enableAdb":"true","ids":["1"]})"}, kAdbNotBool),
        fails({"cloudphone", "update-adb", "--json-data", R"({"enableAdb":null,"ids":["1"]})"}, kAdbNotBool),
        fails({"cloudphone", "update-adb", "--json-data", R"({"enableAdb":1})"}, kAdbNotBool),
        fails({"cloudphone", "update-adb", "--enable-adb", "false"}, kIdsMissing),
        fails({"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":"1"})"}, kIdsNotArray),
        fails({"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":null})"}, kIdsNotArray),
        fails({"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":{"a":"1"}})"},
              kIdsNotArray),
        fails({"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":[]})"}, kIdsEmpty),
        fails({"cloudphone", "update-adb", "--enable-adb", "true", "-i", "1", "--json-data", "[1]"},
              "cloudphone update-adb payload must be a JSON object")));

// The second argument is the program name that the expected usage lines and examples show. The
// arguments are views, so the text behind them has to outlive the call, as string literals do.
ParseResult parse(std::vector<std::string_view> args) { return parse_command_line(args, "qv-cli"); }

// Works for a group as well as a command. Required keys need not be given, because they are
// checked when the body is built and --help is answered by the parser.
std::string help_of(std::vector<std::string_view> args) {
  args.push_back("--help");
  // std::get throws std::bad_variant_access if the parser returns anything but a Display, which
  // fails the calling test.
  return std::get<Display>(parse(args)).text;
}

// The start, the option rows and the end are matched separately, so a failure shows which part of
// the text moved.
TEST(CloudphoneHelp, UpdateAdbShowsItsPlaceholderAndExamples) {
  const std::string help = help_of({"cloudphone", "update-adb"});
  EXPECT_TRUE(help.starts_with("Update cloud phone ADB status\n\nUsage: qv-cli cloudphone update-adb [OPTIONS]\n"))
      << help;
  // Both rows are in one search string, which fixes their order as well as their text. The line
  // break right after <IDS> shows that this flag has no description.
  EXPECT_NE(help.find("      --enable-adb <true|false>  ADB status to apply: true=enable, false=disable\n"
                      "  -i, --ids <IDS>\n"),
            std::string::npos)
      << help;
  // The leading line break is the blank line between the last option row and the heading.
  const std::string examples =
      "\nExamples:\n"
      "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb true\n"
      "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb false\n"
      "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":true,\"ids\":[\"1698131367043136\"]}'\n"
      "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":false,\"ids\":[\"1698131367043136\"]}'\n";
  // Joining the help row to the examples fails the test if anything is printed between them or
  // after the last example.
  EXPECT_TRUE(help.ends_with("  -h, --help                     Print help\n" + examples)) << help;
}

// Compares create, whose flags carry descriptions, with list as a sample of a command whose flags
// have none.
TEST(CloudphoneHelp, CreateIsTheOnlyOtherCommandWithFlagTexts) {
  const std::string create = help_of({"cloudphone", "create"});
  // The range is only told to the user: the plan case with --quantity 50 above still yields a
  // request.
  EXPECT_NE(create.find("      --sku-id <SKU_ID>        Cloud phone model. 10002=Android 12, 10013=Android 13, "
                        "10005=Android 14, 10004=Android 15, 10014=Android 15A\n"
                        "      --quantity <QUANTITY>    Number of cloud phones to create. Range: 1-10\n"),
            std::string::npos)
      << create;
  // A line break directly after each placeholder proves that the row is bare. Matching two
  // adjacent rows also pins their order.
  EXPECT_NE(help_of({"cloudphone", "list"}).find("      --keyword <KEYWORD>\n      --bind-ip <BIND_IP>\n"),
            std::string::npos);
}

// Checks eight marker rows, not the whole list, so a subcommand between two markers can be added
// without changing this test. The spaces around a name keep it from matching inside a longer one.
TEST(CloudphoneHelp, GroupListsAllSubcommandsInOrder) {
  const std::string help = help_of({"cloudphone"});
  std::size_t at = 0;
  for (const char* line : {"  list                    Getting a list of cloud phone profiles\n", "  update-adb ",
                           "  reset ", "  upload                  Upload file to cloud phone\n", "  install-app ",
                           "  app-list ", "  app-hide-accessibility  Set Hide Accessibility App\n", "  help "}) {
    // Each search begins at the previous match, so a row that exists but comes too early is
    // reported as not found. The assertion stops there, because npos as the next starting point
    // would make the remaining searches fail too.
    const std::size_t found = help.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << help;
    at = found;
  }
}

// The parser turns these away before any body is built.
TEST(CloudphoneUsage, BadValuesAndMissingSubcommandAreUsageErrors) {
  // Two values sit just past a limit: 18446744073709551616 is one more than the largest id
  // accepted above, and 4294967296 is one more than a 32-bit page number can hold. Others break
  // the form: a repeated single-value --id, booleans other than lower-case true and false, and a
  // flag without its value. The -i case shows that a short name belongs to its command, since edit
  // has it and power-on does not.
  const std::vector<std::vector<std::string_view>> cases = {
      {"cloudphone"},
      {"cloudphone", "brand-models", "--sku-id", "abc"},
      {"cloudphone", "info", "--id", "-1"},
      {"cloudphone", "info", "--id", "18446744073709551616"},
      {"cloudphone", "info", "--id", "1", "--id", "2"},
      {"cloudphone", "list", "--page-no", "4294967296"},
      {"cloudphone", "list", "--bind-ip", "TRUE"},
      {"cloudphone", "update-adb", "--enable-adb", "yes"},
      {"cloudphone", "update-adb", "--enable-adb"},
      {"cloudphone", "power-on", "-i", "1"},
      {"cloudphone", "reboot"},
  };
  for (const auto& args : cases) {
    // The failures of all cases come from the same lines in the loop, so the arguments are added
    // to tell which case it was.
    SCOPED_TRACE(testing::PrintToString(args));
    const ParseResult result = parse(args);
    // Must be an ASSERT: the std::get calls below would throw on a result that holds something
    // else. It also ends the test, so later cases do not run.
    ASSERT_TRUE(std::holds_alternative<Display>(result));
    // The same status as a body that fails its checks, so a script sees one code for both.
    EXPECT_EQ(std::get<Display>(result).exit_status, 2);
    EXPECT_TRUE(std::get<Display>(result).to_stderr);
    EXPECT_TRUE(std::get<Display>(result).text.starts_with("error: ")) << std::get<Display>(result).text;
  }
  // the group alone shows its own help below the error
  EXPECT_NE(std::get<Display>(parse({"cloudphone"})).text.find("Usage: qv-cli cloudphone [OPTIONS] <COMMAND>"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::cloudphone_commands_test
