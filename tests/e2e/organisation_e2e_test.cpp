// group, tag, proxy and schedule end to end: what reaches the desktop application (method,
// path, body bytes) and the local failures that stop a run before any request.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shared_standin.hpp"

namespace qvtest::organisation_e2e_test {
namespace {

class Organisation : public SharedStandin {};

// tag list is a GET route: whatever --json-data holds, no body goes out.
TEST_F(Organisation, GetRouteSendsNoBody) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"tag", "list"}, {"tag", "list", "--json-data", R"({"a":1})"}, {"tag", "list", "--json", "[1]"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const std::optional<Echo> echo = sent(args);
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->method, "GET");
    EXPECT_EQ(echo->path, "/api/envtag/all");
    EXPECT_FALSE(echo->has_body);
    EXPECT_EQ(echo->body, "");
    const std::optional<std::string> length = echo->header("content-length");
    EXPECT_TRUE(!length || *length == "0") << length.value_or("");
    EXPECT_EQ(echo->header_count("transfer-encoding"), 0);
  }
}

TEST_F(Organisation, SendExactlyTheBuiltRequest) {
  expect_each_sent({
      {{"group", "list", "--group-name", "a", "--page-size", "50"},
       "POST",
       "/api/envgroup/page",
       R"({"groupName":"a","pageNo":1,"pageSize":50})"},
      {{"tag", "delete", "-i", "1", "-i", "18446744073709551615"},
       "POST",
       "/api/envtag/delete",
       R"({"ids":[1,18446744073709551615]})"},
      {{"proxy", "list", "--json-data", R"({"pageSize":50,"proxyStatus":1})", "--proxy-types", "2"},
       "POST",
       "/api/proxyInfo/page",
       R"({"action":"List","isCloudPhoneProxy":null,"pageNo":1,"pageSize":50,"proxyCategoryType":null,)"
       R"("proxyCheckStatus":null,"proxyIp":null,"proxyName":null,"proxyStatus":null,"proxyTypes":[2]})"},
      {{"proxy", "create", "--proxy-ip", "127.0.0.1", "--proxy-port", "8080", "--proxy-provider", "2", "--proxy-name",
        "ü"},
       "POST",
       "/api/proxyInfo/add",
       R"({"action":"Create","city":null,"country":null,"encryptionType":null,"ipChangeAction":null,)"
       R"("ipMonitor":null,"password":null,"proxyIp":"127.0.0.1","proxyName":"ü","proxyPort":8080,)"
       R"("proxyProvider":2,"proxyType":null,"refreshUrl":null,"state":null,"username":null})"},
      {{"schedule", "subtask-cancel", "--id", "7"},
       "POST",
       "/api/cloudphone/rpa/subTask/cancel/7",
       R"({"action":"SubtaskCancel","id":7})"},
      {{"schedule", "subtask-detail", "--json-data", R"({"id":9})"},
       "POST",
       "/api/cloudphone/rpa/subTask/detail/9",
       R"({"action":"SubtaskDetail","id":9})"},
      // an identifier from --json-data stays inside its own path segment
      {{"schedule", "subtask-detail", "--json-data", R"({"id":"../../task/cancel?x"})"},
       "POST",
       "/api/cloudphone/rpa/subTask/detail/..%2F..%2Ftask%2Fcancel%3Fx",
       R"({"action":"SubtaskDetail","id":"../../task/cancel?x"})"},
  });
}

TEST_F(Organisation, LocalFailuresStopBeforeTheRequest) {
  expect_none_sent({
      {{"group", "edit", "--group-name", "x"},
       "Error: group edit requires `id`; pass --id or include it in --json-data\n"},
      {{"tag", "create", "--json-data", R"("vip")"}, "Error: tag create payload must be a JSON object\n"},
      {{"proxy", "create", "--proxy-ip", "127.0.0.1", "--proxy-port", "8080"},
       "Error: proxy create requires `proxyProvider`; pass --proxy-provider or include it in --json-data\n"},
      {{"schedule", "subtask-detail", "--json-data", R"({"id":""})"},
       "Error: schedule subtask-detail requires `id` to be a string or number\n"},
      {{"schedule", "subtask-cancel", "--json-data", R"({"id":".."})"},
       "Error: schedule subtask-cancel requires `id` to be a string or number\n"},
      // the parser's own refusals send nothing either
      refused_by_the_parser({"proxy", "list", "--proxy-providers", "4,7"}),
      refused_by_the_parser({"schedule", "list", "--task-state", "256"}),
      refused_by_the_parser({"group"}),
  });
}

}  // namespace
}  // namespace qvtest::organisation_e2e_test
