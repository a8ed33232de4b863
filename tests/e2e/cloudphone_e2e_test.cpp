// cloudphone commands end to end: the bodies that reach the desktop application, the local
// failures that stop a run, and the two refused commands, which send nothing and exit with 1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shared_standin.hpp"

namespace qvtest::cloudphone_e2e_test {
namespace {

class CloudphoneE2e : public SharedStandin {};

TEST_F(CloudphoneE2e, SendsTheBuiltBody) {
  expect_each_sent({
      {{"cloudphone", "list"},
       "POST",
       "/api/cloudphone/page",
       R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":100})"},
      {{"cloudphone", "list", "--json-data", R"({"keyword":"a","pageSize":20})"},
       "POST",
       "/api/cloudphone/page",
       R"({"bindIp":null,"keyword":null,"pageNo":1,"pageSize":20})"},
      {{"cloudphone", "create", "--sku-id", "10002"},
       "POST",
       "/api/cloudphone/create",
       R"({"quantity":1,"skuId":"10002"})"},
      {{"cloudphone", "update-adb", "--ids", "1698131367043136", "--enable-adb", "true"},
       "POST",
       "/api/cloudphone/updateAdb",
       R"({"enableAdb":true,"ids":["1698131367043136"]})"},
      {{"cloudphone", "reset", "--id", "9", "--json-data", "[1]"}, "POST", "/api/cloudphone/newMachine", "[1]"},
      {{"cloudphone", "exe-command", "--id", "7", "--command", "echo 'ü' \"$HOME\""},
       "POST",
       "/api/cloudphone/exeCommand",
       R"({"command":"echo 'ü' \"$HOME\"","id":7})"},
      {{"cloudphone", "app-list", "--page-num", "2"},
       "POST",
       "/api/cloudphone/app/page",
       R"({"appName":null,"pageNum":2,"pageSize":10})"},
      {{"cloudphone", "app-hide-accessibility", "-i", "1", "-i", "2", "-p", "a"},
       "POST",
       "/api/cloudphone/app/setHideAccessibilityApp",
       R"({"ids":[1,2],"packageName":["a"]})"},
      {{"cloudphone", "file-upload-result", "--id", "1", "--file-id", "2"},
       "POST",
       "/api/cloudphone/upload/file/result",
       R"({"fileId":"2","id":1})"},
  });
}

TEST_F(CloudphoneE2e, LocalFailuresAndRefusalsSendNothing) {
  const std::string no_upload = "Error: file upload is not yet supported, please use the GUI client\n";
  const std::string no_install = "Error: app install is not yet supported, please use the GUI client\n";
  expect_none_sent({
      {{"cloudphone", "upload"}, no_upload, 1},
      {{"cloudphone", "upload", "--id", "1", "--file", "a.txt", "--json-data", "not json"}, no_upload, 1},
      {{"cloudphone", "install-app"}, no_install, 1},
      {{"cloudphone", "install-app", "--version-code", "3", "--package-name", "p"}, no_install, 1},
      {{"cloudphone", "update-adb", "--enable-adb", "false", "--json-data", R"({"ids":[]})"},
       "Error: cloudphone update-adb requires `ids` to be a non-empty array; pass --ids ... or include it in "
       "--json-data\n"},
      {{"cloudphone", "app-stop", "--package-name", "p"},
       "Error: cloudphone app-stop requires `id`; pass --id or include it in --json-data\n"},
      {{"cloudphone", "file-get-upload-url", "--id", "1", "--file-name", "a", "--json-data", "[]"},
       "Error: cloudphone file-get-upload-url payload must be a JSON object\n"},
      // a wrong flag value is the parser's error even on a refused command
      refused_by_the_parser({"cloudphone", "install-app", "--version-code", "x"}),
  });
}

}  // namespace
}  // namespace qvtest::cloudphone_e2e_test
