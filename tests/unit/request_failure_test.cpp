/*
 * Checks the two ends of a request: how build_request turns a port, a RequestPlan and an optional
 * key into a Request, and how a RequestFailure reads once it is put into words. The failure tests
 * build the struct directly, so no real network error is needed. The request tests first assert
 * that the variant returned by build_request holds a Request, then compare its head, body and
 * shown forms with literal text. The tests share no state, so they can run in any order.
 */
#include "http/request_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "http/request_sender.hpp"
#include "qv_cli/request_failure_words.hpp"

namespace qv::request_failure_test {
namespace {

using namespace std::chrono_literals;

// Each cause's wording, the quoting that keeps a message on one line, and how limits are written.
TEST(RequestFailure, MessageForEachCause) {
  const std::string url = "http://127.0.0.1:1/status";
  struct Case {
    RequestFailure failure;
    std::string message;
  };
  // The raw strings hold escapes as visible characters: a CR in the input must come out as the
  // four characters \x0d, while a quote or backslash only gains a backslash. Limits are given in
  // milliseconds and printed in seconds without padding, so 15000ms reads 15 and 1250ms reads
  // 1.25. The errno number goes through std::to_string because its value differs between
  // platforms. An unsupported method is the one case worded without the RequestError frame.
  const std::vector<Case> cases = {
      {{FailureKind::connect, Phase::connect, url, cause::OsError{ECONNREFUSED, "Connection refused"}},
       R"(qvhttp error: RequestError(kind=connect, url="http://127.0.0.1:1/status", cause=OsError(code=)" +
           std::to_string(ECONNREFUSED) + R"(, text="Connection refused")))"},
      {{FailureKind::protocol, Phase::read_head, url, cause::ProtocolError{"beast.http", 7, "bad \"x\"\r\n\\"}},
       R"(qvhttp error: RequestError(kind=protocol, url="http://127.0.0.1:1/status", )"
       R"(cause=ProtocolError(category="beast.http", code=7, text="bad \"x\"\x0d\x0a\\")))"},
      {{FailureKind::timeout, Phase::read_head, url, cause::Deadline{15000ms, Phase::read_head}},
       R"(qvhttp error: RequestError(kind=timeout, url="http://127.0.0.1:1/status", )"
       R"(cause=Deadline(seconds=15, phase="read of the head")))"},
      {{FailureKind::read_body, Phase::read_body, url, cause::Deadline{1250ms, Phase::read_body}},
       R"(qvhttp error: RequestError(kind=read of the body, url="http://127.0.0.1:1/status", )"
       R"(cause=Deadline(seconds=1.25, phase="read of the body")))"},
      {{FailureKind::invalid_header_value, std::nullopt, url, cause::InvalidHeaderValue{"Authorization"}},
       R"(qvhttp error: RequestError(kind=invalid header value, url="http://127.0.0.1:1/status", )"
       R"(cause=InvalidHeaderValue(header="Authorization")))"},
      {{FailureKind::decode, Phase::read_body, url, cause::UnsupportedCoding{"Content-Encoding", "br\""}},
       R"(qvhttp error: RequestError(kind=decode, url="http://127.0.0.1:1/status", )"
       R"(cause=UnsupportedCoding(field="Content-Encoding", coding="br\"")))"},
      {{FailureKind::decode, Phase::read_body, url, cause::DecodeError{"gzip", "incorrect header check\n"}},
       R"(qvhttp error: RequestError(kind=decode, url="http://127.0.0.1:1/status", )"
       R"(cause=DecodeError(coding="gzip", text="incorrect header check\x0a")))"},
      {{FailureKind::internal, std::nullopt, "", cause::Exception{"\x7f"}},
       R"(qvhttp error: RequestError(kind=internal, url="", cause=Exception(text="\x7f")))"},
      {{FailureKind::unsupported_method, std::nullopt, "", cause::UnsupportedMethod{"TRACE"}},
       "Unsupported HTTP method: TRACE"},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the expected message it prints
    // shows which case failed.
    EXPECT_EQ(request_failure_words(c.failure), c.message);
  }
}

// The connect kind alone is not enough, and neither is ECONNREFUSED alone: the second check
// changes the kind and phase, the third changes only the error code.
TEST(RequestFailure, OnlyARefusedConnectIsSafeToRepeat) {
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_TRUE((RequestFailure{FailureKind::connect, Phase::connect, "", cause::OsError{ECONNREFUSED, ""}}.refused()));
  EXPECT_FALSE((RequestFailure{FailureKind::write, Phase::write, "", cause::OsError{ECONNREFUSED, ""}}.refused()));
  EXPECT_FALSE((RequestFailure{FailureKind::connect, Phase::connect, "", cause::OsError{ETIMEDOUT, ""}}.refused()));
}

// One build serves the wire and every view of it: the key on the wire only, the shown forms
// identical to the wire but for the key.
TEST(BuiltRequest, KeyOnTheWireOnly) {
  // The request's body points into this plan's string, so the plan has to be a named object that
  // outlives the request and keeps its body unchanged.
  const RequestPlan plan{"POST", "/api/x", std::string(R"({"a":1})")};
  const auto built = build_request("8080", plan, std::string("K3Y"));
  // A failed ASSERT leaves the test here; otherwise std::get below would throw on the wrong
  // alternative.
  ASSERT_TRUE(std::holds_alternative<Request>(built));
  const Request& request = std::get<Request>(built);
  const std::string head =
      "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: application/json\r\n"
      "Authorization: Bearer K3Y\r\nContent-Length: 7\r\n\r\n";
  EXPECT_EQ(request.head() + std::string(request.body()), head + R"({"a":1})");
  EXPECT_EQ(request.body(), R"({"a":1})");
  EXPECT_EQ(request.body().data(), plan.body->data());  // the plan's text, not a copy
  std::string shown = head;
  // Only the three key characters are swapped, so the word Bearer and the Content-Length of 7, the
  // size of {"a":1}, must stay as sent. The key has to occur in the text, since replace throws
  // when find returns npos.
  shown.replace(shown.find("K3Y"), 3, "<redacted>");
  EXPECT_EQ(request.shown_head(), shown);
  EXPECT_EQ(request.url(), "http://127.0.0.1:8080/api/x");

  const RequestPlan keyless_plan{"GET", "/status", std::nullopt};
  // The port is taken as text, so even the word PORT gives a Request. The two heads are compared
  // with each other, not with a literal.
  const auto keyless = build_request("PORT", keyless_plan, std::string());
  ASSERT_TRUE(std::holds_alternative<Request>(keyless));
  EXPECT_EQ(std::get<Request>(keyless).shown_head(), std::get<Request>(keyless).head());
}

// The head byte for byte: the request line, then Host, Content-Type, Authorization and
// Content-Length in that order, each only where it belongs.
TEST(BuiltRequest, HeadIsExactlyTheseBytes) {
  // Methods are upper-cased, a space in the path becomes %20, and blanks inside the key are kept.
  // Without a body, GET and DELETE carry no Content-Length but PATCH sends 0; a GET that does have
  // the body {} sends 2. A key of nullopt leaves out the Authorization line.
  const struct {
    RequestPlan plan;
    std::optional<std::string> key;
    std::string head;
  } cases[] = {
      {{"get", "/api/tag/list", std::nullopt},
       std::nullopt,
       "GET /api/tag/list HTTP/1.1\r\nHost: 127.0.0.1:50325\r\nContent-Type: application/json\r\n\r\n"},
      {{"DELETE", "/d", std::nullopt},
       std::string("k"),
       "DELETE /d HTTP/1.1\r\nHost: 127.0.0.1:50325\r\nContent-Type: application/json\r\n"
       "Authorization: Bearer k\r\n\r\n"},
      {{"Patch", "/p", std::nullopt},
       std::string("  a\tb"),
       "PATCH /p HTTP/1.1\r\nHost: 127.0.0.1:50325\r\nContent-Type: application/json\r\n"
       "Authorization: Bearer   a\tb\r\nContent-Length: 0\r\n\r\n"},
      {{"PUT", "/u v", std::string()},
       std::nullopt,
       "PUT /u%20v HTTP/1.1\r\nHost: 127.0.0.1:50325\r\nContent-Type: application/json\r\nContent-Length: 0\r\n\r\n"},
      {{"GET", "/g", std::string("{}")},
       std::nullopt,
       "GET /g HTTP/1.1\r\nHost: 127.0.0.1:50325\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto built = build_request("50325", c.plan, c.key);
    // This ends the whole test, so the cases after a failed build do not run.
    ASSERT_TRUE(std::holds_alternative<Request>(built));
    EXPECT_EQ(std::get<Request>(built).head(), c.head);
  }
}

}  // namespace
}  // namespace qv::request_failure_test
