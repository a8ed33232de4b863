// cloudphone file and app commands (upload to app-hide-accessibility), from command line to
// request plan, the two refused commands included.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "plan_cases.hpp"

namespace qv::cloudphone_app_commands_test {
namespace {

// Checks what cloudphone file and app command lines turn into: a POST with a path and JSON body,
// or a message with an exit status. Each PlanCase row goes through one parameterised test to
// expect_plan, and the suites below only supply rows, with fails and refused building those that
// end without a request. The last test calls the parser directly, for mistakes found before any
// plan is made.
class CloudphoneAppPlans : public ::testing::TestWithParam<PlanCase> {};

// One body serves all the suites, so a new case is just another row. GoogleTest runs each row as a
// test of its own, and a failing row does not keep the others from running.
TEST_P(CloudphoneAppPlans, Match) { expect_plan(GetParam()); }

// For input the command cannot use, such as a missing key, which ends with exit status 2. Method
// and path are empty because no request is planned, and the fourth field, which holds the JSON
// body in a successful row, holds the message here.
PlanCase fails(std::vector<std::string> args, std::string message) {
  return PlanCase{std::move(args), "", "", std::move(message), 2};
}

// Same layout as fails but with exit status 1, which sets a command that is turned down as a whole
// apart from one that was given bad input. Swapping the two helpers changes the status a row
// expects.
PlanCase refused(std::vector<std::string> args, std::string message) {
  return PlanCase{std::move(args), "", "", std::move(message), 1};
}

// Upload must give this exact text with no flags, with complete flags, and with --json-data that
// does not parse. An error about the JSON or a missing id in its place would mean the payload was
// looked at before the refusal.
constexpr const char* kNoUpload = "file upload is not yet supported, please use the GUI client";
// The install row passes valid values for its flags and a broken "[" as JSON, so only the refusal
// can be the answer.
constexpr const char* kNoInstall = "app install is not yet supported, please use the GUI client";

// Refused whatever the flags, and --json-data is never read.
INSTANTIATE_TEST_SUITE_P(Refused, CloudphoneAppPlans,
                         ::testing::Values(refused({"cloudphone", "upload"}, kNoUpload),
                                           refused({"cloudphone", "upload", "--id", "1", "--file", "a.txt"}, kNoUpload),
                                           refused({"cloudphone", "upload", "--json-data", "not json"}, kNoUpload),
                                           refused({"cloudphone", "install-app"}, kNoInstall),
                                           refused({"cloudphone", "install-app", "--version-code", "3", "--id", "x",
                                                    "--app-version-id", "v", "--package-name", "p", "--file", "f",
                                                    "--json-data", "["},
                                                   kNoInstall)));

// Expected bodies list their keys alphabetically, whatever the order of the flags. Number flags
// are written as numbers, so --id 7 gives 7, while "7" from --json-data stays a string. A required
// key has to be present and not null: downId set to null counts as missing, but an empty filePath
// passes. Text goes through as typed, so "not a url" and the path /no/such/keybox.xml are both
// accepted. When several keys are missing the first in the command's order is named, as with
// --upload-dest alone, which reports id and not url.
INSTANTIATE_TEST_SUITE_P(
    Files, CloudphoneAppPlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "file-get-upload-url", "--id", "1", "--file-name", "a.apk"},
                 "POST",
                 "/api/cloudphone/upload/file/signedUrl",
                 R"({"fileName":"a.apk","id":1})"},
        fails({"cloudphone", "file-get-upload-url", "--file-name", "a"},
              "cloudphone file-get-upload-url requires `id`; pass --id or include it in --json-data"),
        fails({"cloudphone", "file-get-upload-url", "--id", "1"},
              "cloudphone file-get-upload-url requires `fileName`; pass --file-name or include it in --json-data"),
        // flags do not rescue a non-object --json-data
        fails({"cloudphone", "file-get-upload-url", "--id", "1", "--file-name", "a", "--json-data", "[]"},
              "cloudphone file-get-upload-url payload must be a JSON object"),
        PlanCase{{"cloudphone", "file-upload-by-url", "--id", "1", "--url", "not a url", "--upload-dest", "/sdcard"},
                 "POST",
                 "/api/cloudphone/upload/file",
                 R"({"id":1,"uploadDest":"/sdcard","url":"not a url"})"},
        // id, url, uploadDest: in that order
        fails({"cloudphone", "file-upload-by-url", "--upload-dest", "d"},
              "cloudphone file-upload-by-url requires `id`; pass --id or include it in --json-data"),
        fails({"cloudphone", "file-upload-by-url", "--id", "1", "--upload-dest", "d"},
              "cloudphone file-upload-by-url requires `url`; pass --url or include it in --json-data"),
        fails({"cloudphone", "file-upload-by-url", "--id", "1", "--url", "u"},
              "cloudphone file-upload-by-url requires `uploadDest`; pass --upload-dest or include it in --json-data"),
        // the upload's file identifier stays text, the download's is a number
        PlanCase{{"cloudphone", "file-upload-result", "--id", "1", "--file-id", "2"},
                 "POST",
                 "/api/cloudphone/upload/file/result",
                 R"({"fileId":"2","id":1})"},
        fails({"cloudphone", "file-upload-result", "--id", "1"},
              "cloudphone file-upload-result requires `fileId`; pass --file-id or include it in --json-data"),
        fails({"cloudphone", "file-upload-result", "--file-id", "2"},
              "cloudphone file-upload-result requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "file-download-result", "--id", "1", "--down-id", "2"},
                 "POST",
                 "/api/cloudphone/download/result",
                 R"({"downId":2,"id":1})"},
        fails({"cloudphone", "file-download-result", "--id", "1", "--json-data", R"({"downId":null})"},
              "cloudphone file-download-result requires `downId`; pass --down-id or include it in --json-data"),
        fails({"cloudphone", "file-download-result", "--down-id", "2"},
              "cloudphone file-download-result requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "file-download", "--id", "3", "--file-path", "/sdcard/a b.txt"},
                 "POST",
                 "/api/cloudphone/download",
                 R"({"filePath":"/sdcard/a b.txt","id":3})"},
        fails({"cloudphone", "file-download", "--id", "3"},
              "cloudphone file-download requires `filePath`; pass --file-path or include it in --json-data"),
        fails({"cloudphone", "file-download", "--file-path", "p"},
              "cloudphone file-download requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "set-keybox", "--json-data", R"({"id":"7","filePath":""})"},
                 "POST",
                 "/api/cloudphone/setKeyBox",
                 R"({"filePath":"","id":"7"})"},
        PlanCase{{"cloudphone", "set-keybox", "--id", "7", "--file-path", "/no/such/keybox.xml"},
                 "POST",
                 "/api/cloudphone/setKeyBox",
                 R"({"filePath":"/no/such/keybox.xml","id":7})"},
        fails({"cloudphone", "set-keybox", "--file-path", "k"},
              "cloudphone set-keybox requires `id`; pass --id or include it in --json-data"),
        fails({"cloudphone", "set-keybox", "--id", "7"},
              "cloudphone set-keybox requires `filePath`; pass --file-path or include it in --json-data")));

// A page number of 1 and a size of 10 fill in what neither the flags nor --json-data give, and a
// null counts as not given: pageSize null becomes 10, while an explicit 0 is kept. In the row with
// --page-num 4, the unrelated pageNo 2 passes through untouched beside pageNum 4. A name flag wins
// over the JSON, so "y" replaces "x". The installed list has no such defaults and sends the id
// alone.
INSTANTIATE_TEST_SUITE_P(
    AppList, CloudphoneAppPlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "app-list"},
                 "POST",
                 "/api/cloudphone/app/page",
                 R"({"appName":null,"pageNum":1,"pageSize":10})"},
        // the always-written null replaces a name from --json-data, like any flag would
        PlanCase{{"cloudphone", "app-list", "--json-data", R"({"appName":"x"})"},
                 "POST",
                 "/api/cloudphone/app/page",
                 R"({"appName":null,"pageNum":1,"pageSize":10})"},
        PlanCase{{"cloudphone", "app-list", "--app-name", "y", "--page-size", "0", "--json-data", R"({"appName":"x"})"},
                 "POST",
                 "/api/cloudphone/app/page",
                 R"({"appName":"y","pageNum":1,"pageSize":0})"},
        // only pageNum is defaulted, not list's pageNo
        PlanCase{{"cloudphone", "app-list", "--page-num", "4", "--json-data", R"({"pageNo":2,"pageSize":null})"},
                 "POST",
                 "/api/cloudphone/app/page",
                 R"({"appName":null,"pageNo":2,"pageNum":4,"pageSize":10})"},
        fails({"cloudphone", "app-list", "--json-data", "\"x\""}, "cloudphone app-list payload must be a JSON object"),
        PlanCase{{"cloudphone", "app-installed-list", "--id", "5"},
                 "POST",
                 "/api/cloudphone/app/installedList",
                 R"({"id":5})"},
        fails({"cloudphone", "app-installed-list"},
              "cloudphone app-installed-list requires `id`; pass --id or include it in --json-data")));

// The four one-package commands: a plain body, then each missing key, `id` checked first.
INSTANTIATE_TEST_SUITE_P(
    AppControl, CloudphoneAppPlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "app-start", "--id", "5", "--package-name", "pkg"},
                 "POST",
                 "/api/cloudphone/app/start",
                 R"({"id":5,"packageName":"pkg"})"},
        fails({"cloudphone", "app-start", "--id", "5"},
              "cloudphone app-start requires `packageName`; pass --package-name or include it in --json-data"),
        fails({"cloudphone", "app-start"},
              "cloudphone app-start requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "app-restart", "--package-name", "pkg", "--json-data", R"({"id":5,"packageName":"x"})"},
                 "POST",
                 "/api/cloudphone/app/restart",
                 R"({"id":5,"packageName":"pkg"})"},
        fails({"cloudphone", "app-restart", "--id", "5"},
              "cloudphone app-restart requires `packageName`; pass --package-name or include it in --json-data"),
        fails({"cloudphone", "app-restart", "--package-name", "p"},
              "cloudphone app-restart requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "app-stop", "--id", "5", "--package-name", "pkg"},
                 "POST",
                 "/api/cloudphone/app/stop",
                 R"({"id":5,"packageName":"pkg"})"},
        fails({"cloudphone", "app-stop", "--id", "5"},
              "cloudphone app-stop requires `packageName`; pass --package-name or include it in --json-data"),
        fails({"cloudphone", "app-stop", "--package-name", "p"},
              "cloudphone app-stop requires `id`; pass --id or include it in --json-data"),
        PlanCase{{"cloudphone", "app-uninstall", "--id", "5", "--package-name", "pkg"},
                 "POST",
                 "/api/cloudphone/app/uninstall",
                 R"({"id":5,"packageName":"pkg"})"},
        fails({"cloudphone", "app-uninstall", "--id", "5", "--json-data", R"({"packageName":null})"},
              "cloudphone app-uninstall requires `packageName`; pass --package-name or include it in --json-data"),
        fails({"cloudphone", "app-uninstall", "--package-name", "p"},
              "cloudphone app-uninstall requires `id`; pass --id or include it in --json-data")));

// Names the short spelling as well as the long one, unlike the messages of the other commands
// here, because this command takes -i and -p. Expected both when ids is absent and when it is an
// empty array.
constexpr const char* kHideIds =
    "cloudphone app-hide-accessibility requires `ids`; pass --ids/-i or include it in --json-data";
// Expected when packageName is a plain string: the key is there, but the command needs an array,
// so it is reported as missing rather than wrapped into a list.
constexpr const char* kHidePackages =
    "cloudphone app-hide-accessibility requires `packageName`; pass --package-name/-p or include it in --json-data";

// Repeating a flag adds an element, so -i 1 -i 2 gives [1,2], and even a single package name is
// sent as an array. Commas do not split a value: "b,c" stays one name. The id 18446744073709551615
// is the largest unsigned 64-bit number and must come out digit for digit, which it would not
// after a trip through a signed integer or a double.
INSTANTIATE_TEST_SUITE_P(
    AppHideAccessibility, CloudphoneAppPlans,
    ::testing::Values(
        PlanCase{{"cloudphone", "app-hide-accessibility", "-i", "1", "-i", "2", "-p", "a"},
                 "POST",
                 "/api/cloudphone/app/setHideAccessibilityApp",
                 R"({"ids":[1,2],"packageName":["a"]})"},
        PlanCase{{"cloudphone", "app-hide-accessibility", "--ids", "18446744073709551615", "--package-name", "a",
                  "--package-name", "b,c"},
                 "POST",
                 "/api/cloudphone/app/setHideAccessibilityApp",
                 R"({"ids":[18446744073709551615],"packageName":["a","b,c"]})"},
        // a single package name is not a list
        fails({"cloudphone", "app-hide-accessibility", "-i", "1", "--json-data", R"({"packageName":"a"})"},
              kHidePackages),
        fails({"cloudphone", "app-hide-accessibility", "-p", "a"}, kHideIds),
        fails({"cloudphone", "app-hide-accessibility", "-p", "a", "--json-data", R"({"ids":[]})"}, kHideIds)));

// Wrong flag values are the parser's, for the refused commands too.
TEST(CloudphoneAppUsage, BadValuesAreUsageErrors) {
  // The rows cover values that are not numbers, a single-value flag given twice, a flag the
  // command does not have, and a negative page number. The short -p belongs to
  // app-hide-accessibility and is refused for app-start. For upload and install-app these rows
  // show that flags are still parsed before the command is turned down.
  const std::vector<std::vector<std::string_view>> cases = {
      {"cloudphone", "install-app", "--version-code", "x"}, {"cloudphone", "upload", "--id", "1", "--id", "2"},
      {"cloudphone", "upload", "--package-name", "p"},      {"cloudphone", "file-download-result", "--down-id", "abc"},
      {"cloudphone", "app-hide-accessibility", "-i", "x"},  {"cloudphone", "app-start", "--id", "5", "-p", "pkg"},
      {"cloudphone", "app-list", "--page-num", "-1"},
  };
  for (const auto& args : cases) {
    // Prints the whole argument list, since rows of the same command differ only in their flags.
    SCOPED_TRACE(testing::PrintToString(args));
    // Stops at the parser, without expect_plan, so an error seen here cannot come from building
    // the request.
    const ParseResult result = parse_command_line(args, "qv-cli");
    // Has to end the test on failure, because std::get below throws when the result is not a
    // Display.
    ASSERT_TRUE(std::holds_alternative<Display>(result));
    // The status is 2 even for upload and install-app, whose refusal would give 1, so it also
    // shows which of the two answers came first.
    EXPECT_EQ(std::get<Display>(result).exit_status, 2);
    // Only the prefix is checked, as the wording after it differs from row to row; the full text
    // is printed when the check fails.
    EXPECT_TRUE(std::get<Display>(result).text.starts_with("error: ")) << std::get<Display>(result).text;
  }
}

}  // namespace
}  // namespace qv::cloudphone_app_commands_test
