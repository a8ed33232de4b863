// status, login and the env running-environment commands, from command line to request plan.
#include <gtest/gtest.h>

#include "plan_cases.hpp"

namespace qv::request_plan_test {
namespace {

// Adds nothing to the gtest base; it only gives the PlanCase tables below a suite to attach to. A
// new group of commands needs another instantiation with its own prefix, not another fixture.
class RequestPlans : public ::testing::TestWithParam<PlanCase> {};

// Runs once for each PlanCase. A case lists the arguments, then the expected method, path and body
// text, with nullopt where no body is sent. A case that must fail leaves method and path empty and
// puts the error text where the body would stand. Bodies are compared as text, so key order and
// number format matter.
TEST_P(RequestPlans, Match) { expect_plan(GetParam()); }

// The clear-cache body when only --env-id 5 is given: five switches default to true. Such a
// default also replaces a null from --json-data, so "cookie":null is sent as true, but any other
// value stays, even the string "no". removeEnvData has no default and appears only when its flag
// is given. These defaults need an object to go into, which is why [] is refused here.
const std::string kClearAll =
    R"({"cookie":true,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true})";

// A flag beats the same key in --json-data: apiId "x" becomes "id1" while the unrelated "extra"
// survives. If the JSON is not an object, as with [1,2], there is nowhere to merge the flag, so
// the array goes out unchanged and the flag is dropped. --api-key works before or after the word
// login, and the one after it wins, so "old" gives way to "new". A lone { fails at column 2, one
// past the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Service, RequestPlans,
    ::testing::Values(
        PlanCase{{"status"}, "POST", "/status", std::nullopt},
        // status never reads --json-data, not even to reject it
        PlanCase{{"status", "--json-data", "not json"}, "POST", "/status", std::nullopt},
        PlanCase{{"login"}, "POST", "/api/user/login", "{}"},
        PlanCase{{"login", "--api-id", "id1", "--api-key", "k1"},
                 "POST",
                 "/api/user/login",
                 R"({"apiId":"id1","apiKey":"k1"})"},
        PlanCase{{"--api-key", "k1", "login", "--api-id", "id1"},
                 "POST",
                 "/api/user/login",
                 R"({"apiId":"id1","apiKey":"k1"})"},
        PlanCase{{"--api-key", "old", "login", "--api-key", "new"}, "POST", "/api/user/login", R"({"apiKey":"new"})"},
        PlanCase{{"login", "--api-id", "id1", "--json-data", R"({"apiId":"x","extra":1})"},
                 "POST",
                 "/api/user/login",
                 R"({"apiId":"id1","extra":1})"},
        PlanCase{{"login", "--api-id", "id1", "--json-data", "[1,2]"}, "POST", "/api/user/login", "[1,2]"},
        PlanCase{{"login", "--json-data", "{"},
                 "",
                 "",
                 "invalid JSON for --json-data: parse error at line 1, "
                 "column 2: syntax error while parsing object key - unexpected end of input; expected string literal",
                 2}));

// The JSON is parsed and written again, not copied: keys are sorted at each level, 1e2 becomes
// 100.0, 18446744073709551615 keeps all its digits, and of two "b" keys the last one, 2, is kept.
// Flag values for ids stay strings, "123" and not 123, while true and false become JSON booleans.
// --sn is sent as uniqueId. The --args value starts with dashes, so it is joined to its flag with
// an equals sign. Commands such as close-all pass arrays, strings and null through untouched.
INSTANTIATE_TEST_SUITE_P(
    EnvRunning, RequestPlans,
    ::testing::Values(
        PlanCase{{"env", "start"}, "POST", "/api/env/start", "{}"},
        PlanCase{{"env", "start", "--env-id", "123", "--is-headless", "true"},
                 "POST",
                 "/api/env/start",
                 R"({"envId":"123","isHeadless":true})"},
        PlanCase{{"env", "start", "--sn", "SN001"}, "POST", "/api/env/start", R"({"uniqueId":"SN001"})"},
        PlanCase{{"env", "start", "--args=--window-size=1,2 --x"},
                 "POST",
                 "/api/env/start",
                 R"({"args":"--window-size=1,2 --x"})"},
        PlanCase{{"env", "start", "--json-data", R"({"envId":"1","isHeadless":false})", "--is-headless", "true"},
                 "POST",
                 "/api/env/start",
                 R"({"envId":"1","isHeadless":true})"},
        PlanCase{{"env", "start", "--id", "7", "--encrypt-key", "k", "--cdp-evasion", "false"},
                 "POST",
                 "/api/env/start",
                 R"({"cdpEvasion":false,"encryptKey":"k","id":"7"})"},
        PlanCase{
            {"env", "start", "--env-id", "1", "--json", R"({"z":{"b":1,"a":2},"n":1e2,"big":18446744073709551615})"},
            "POST",
            "/api/env/start",
            R"({"big":18446744073709551615,"envId":"1","n":100.0,"z":{"a":2,"b":1}})"},
        PlanCase{{"env", "close"}, "POST", "/api/env/close", "{}"},
        PlanCase{{"env", "close", "--sn", "S", "--id", "1", "--env-id", "2"},
                 "POST",
                 "/api/env/close",
                 R"({"envId":"2","id":"1","uniqueId":"S"})"},
        PlanCase{{"env", "status", "--env-id", ""}, "POST", "/api/env/status", R"({"envId":""})"},
        PlanCase{{"env", "close-all"}, "POST", "/api/env/closeAll", "{}"},
        PlanCase{{"env", "close-all", "--json-data", "[1]"}, "POST", "/api/env/closeAll", "[1]"},
        PlanCase{{"env", "screens", "--json-data", "\"x\""}, "POST", "/api/env/getAllScreen", "\"x\""},
        PlanCase{{"env", "arrange", "--json-data", "null"}, "POST", "/api/env/arrangeWindows", "null"},
        PlanCase{{"env", "processes"}, "POST", "/api/env/getAllProcessIds", "{}"},
        PlanCase{{"env", "debug-info", "--json-data", R"({"b":1,"a":1,"b":2})"},
                 "POST",
                 "/api/env/getAllDebugInfo",
                 R"({"a":1,"b":2})"},
        PlanCase{{"env", "clear-cache", "--env-id", "5"}, "POST", "/api/env/removeLocalCache", kClearAll},
        PlanCase{
            {"env", "clear-cache", "--env-id", "5", "--cookie", "false", "--remove-env-data", "true"},
            "POST",
            "/api/env/removeLocalCache",
            R"({"cookie":false,"envId":"5","extension":true,"extensionFile":true,"indexedDB":true,"localStorage":true,"removeEnvData":true})"},
        PlanCase{
            {"env", "clear-cache", "--json-data", R"({"cookie":null,"extension":"no","envId":"5"})"},
            "POST",
            "/api/env/removeLocalCache",
            R"({"cookie":true,"envId":"5","extension":"no","extensionFile":true,"indexedDB":true,"localStorage":true})"},
        // --sn is accepted here too; an explicit false is kept
        PlanCase{
            {"env", "clear-cache", "--sn", "S", "--local-storage", "false"},
            "POST",
            "/api/env/removeLocalCache",
            R"({"cookie":true,"extension":true,"extensionFile":true,"indexedDB":true,"localStorage":false,"uniqueId":"S"})"},
        PlanCase{
            {"env", "clear-cache", "--json-data", "[]"}, "", "", "env clear-cache payload must be a JSON object", 2},
        PlanCase{{"env", "close", "--json-data", ""},
                 "",
                 "",
                 "invalid JSON for --json-data: parse error at line 1, column 1: syntax error while parsing value - "
                 "unexpected end of input; expected '[', '{', or a literal",
                 2}));

}  // namespace
}  // namespace qv::request_plan_test
