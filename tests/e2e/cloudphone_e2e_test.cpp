// cloudphone commands end to end: the bodies that reach the desktop application, the local
// failures that stop a run, and the two refused commands, which send nothing and exit with 1.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shared_standin.hpp"

namespace qvtest::cloudphone_e2e_test {
namespace {

class CloudphoneE2e : public SharedStandin {};

TEST_F(CloudphoneE2e, SendsTheBuiltBody) {
  struct Sent {
    std::vector<std::string> args;
    std::string path;
    std::string body;
  };
  const std::vector<Sent> cases = {
      {{"cloudphone", "list"}, "/api/cloudphone/page", R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":100})"},
      {{"cloudphone", "list", "--json-data", R"({"keyword":"a","pageSize":20})"}, "/api/cloudphone/page",
       R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":20})"},
      {{"cloudphone", "create", "--sku-id", "10002"}, "/api/cloudphone/create", R"({"quantity":1,"skuId":"10002"})"},
      {{"cloudphone", "update-adb", "--ids", "1698131367043136", "--enable-adb", "true"}, "/api/cloudphone/updateAdb",
       R"({"enableAdb":true,"ids":["1698131367043136"]})"},
      {{"cloudphone", "reset", "--id", "9", "--json-data", "[1]"}, "/api/cloudphone/newMachine", "[1]"},
      {{"cloudphone", "exe-command", "--id", "7", "--command", "echo 'ü' \"$HOME\""}, "/api/cloudphone/exeCommand",
       R"({"command":"echo 'ü' \"$HOME\"","id":7})"},
      {{"cloudphone", "app-list", "--page-num", "2"}, "/api/cloudphone/app/page",
       R"({"appName":null,"pageNum":2,"pageSize":10})"},
      {{"cloudphone", "app-hide-accessibility", "-i", "1", "-i", "2", "-p", "a"},
       "/api/cloudphone/app/setHideAccessibilityApp", R"({"ids":[1,2],"packageName":["a"]})"},
      {{"cloudphone", "file-upload-result", "--id", "1", "--file-id", "2"}, "/api/cloudphone/upload/file/result",
       R"({"fileId":"2","id":1})"},
  };
  for (const Sent& c : cases) {
    EXPECT_TRUE(expect_sent(c.args, "POST", c.path, c.body).has_value());
  }
}

TEST_F(CloudphoneE2e, LocalFailuresAndRefusalsSendNothing) {
  struct Stopped {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::string no_upload = "Error: file upload is not yet supported, please use the GUI client\n";
  const std::string no_install = "Error: app install is not yet supported, please use the GUI client\n";
  const std::vector<Stopped> cases = {
      {{"cloudphone", "upload"}, 1, no_upload},
      {{"cloudphone", "upload", "--id", "1", "--file", "a.txt", "--json-data", "not json"}, 1, no_upload},
      {{"cloudphone", "install-app"}, 1, no_install},
      {{"cloudphone", "install-app", "--version-code", "3", "--package-name", "p"}, 1, no_install},
      {{"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":[]})"}, 2,
       "Error: cloudphone update-adb requires `ids` to be a non-empty array; pass --ids ... or include it in "
       "--json-data\n"},
      {{"cloudphone", "app-stop", "--package-name", "p"}, 2,
       "Error: cloudphone app-stop requires `id`; pass --id or include it in --json-data\n"},
      {{"cloudphone", "file-get-upload-url", "--id", "1", "--file-name", "a", "--json-data", "[]"}, 2,
       "Error: cloudphone file-get-upload-url payload must be a JSON object\n"},
  };
  const int before = standin_->http_requests();
  for (const Stopped& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // a wrong flag value is the parser's error even on a refused command
  const ProcessResult usage = run({"cloudphone", "install-app", "--version-code", "x"});
  EXPECT_EQ(usage.exit_code, 2) << usage.describe();
  EXPECT_TRUE(usage.err.starts_with("error: ")) << usage.err;
  settle();
  EXPECT_EQ(standin_->http_requests(), before) << standin_->log();
}

}  // namespace
}  // namespace qvtest::cloudphone_e2e_test
