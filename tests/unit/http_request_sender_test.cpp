/*
 * Sends single requests through build_request and send_request, mostly to scripted loopback peers,
 * and checks both what the client makes of the reply and what the peer received. Most tests are
 * tables whose rows pass through exchange(): it opens a listening port, runs the peer's script,
 * sends one plan, stops the peer and then collects the records. shown() folds refusals, network
 * failures and answers into one value, so a row compares text whichever way the request ended.
 * Failure texts carry the peer's port, so expected messages are completed or cut to a prefix after
 * the exchange. One test also reads process-wide memory figures, which are reset or sampled before
 * each of its cases.
 */
#include "http/request_sender.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>

#include "allocation_probe.hpp"
#include "http_compress.hpp"
#include "qv_cli/request_failure_words.hpp"
#include "support/http_test_server.hpp"
#include "support/socket_dir.hpp"

namespace qv::http_request_sender_test {
namespace {

using test::PeerConnection;
using test::ScriptedPeer;
using namespace std::chrono_literals;

// The length matches the two body bytes, so the client can finish on this answer without waiting
// for the connection to close.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// An outcome as the run shows it: the answer, or the failure's message in its place.
struct Shown {
  // Tells which of its two meanings `text` has: the answer's body when false, the failure's words
  // when true.
  bool failed = false;
  ByteBuffer text;
  // Stays 0, with an empty reason, when the request failed, so tests that check either one assert
  // success first.
  unsigned status = 0;
  std::string reason;
  std::optional<RequestFailure> error;
};

// Takes the outcome by value so that its parts can be moved out.
Shown shown(RequestOutcome outcome) {
  // The order of the members matters: a braced list is evaluated from left to right, so the words
  // are made from the error before the last element moves it away.
  if (outcome.error) return {true, ByteBuffer(request_failure_words(*outcome.error)), 0, {}, std::move(outcome.error)};
  return {false, std::move(outcome.text), outcome.status, std::move(outcome.reason), std::nullopt};
}

// build_request, then send_request, as a run does.
Shown send_plan(const HttpClient& client, std::uint16_t port, const RequestPlan& plan,
                const std::optional<std::string>& key, const Connect& connect = {}) {
  // The result is a variant holding a finished Request or the RequestFailure that stopped it.
  auto built = build_request(std::to_string(port), plan, key);
  // A plan refused while it is being built becomes the same kind of outcome as a failure on the
  // wire, so one table can hold both and no connection is tried for it.
  if (auto* stopped = std::get_if<RequestFailure>(&built)) return shown(RequestOutcome::failure(std::move(*stopped)));
  return shown(send_request(client, port, std::get<Request>(built), connect));
}

// One request against a scripted loopback peer, and what each side saw.
struct Exchange {
  // Needed after the exchange, because the Host header and the URL in failure messages contain it.
  std::uint16_t port;
  Shown outcome;
  // False shows that the client gave up before connecting, since a listening peer was there to
  // take the connection.
  bool accepted;
  std::string received;
  // Covers the client's work alone, neither the start nor the stop of the peer.
  std::chrono::steady_clock::duration elapsed;
};

// The client is taken by value, and its default limit of 5 s is far longer than the scripts that
// expect an answer need.
Exchange exchange(const ScriptedPeer::Script& script, const RequestPlan& plan,
                  const std::optional<std::string>& key = std::nullopt, HttpClient client = make_http_client(5)) {
  std::uint16_t port = 0;
  // The socket listens, and its port is known, before the client starts, so a connection cannot be
  // refused because the peer is late.
  ScriptedPeer peer(ScriptedPeer::listen_tcp_loopback(&port), script);
  const auto start = std::chrono::steady_clock::now();
  Shown outcome = send_plan(client, port, plan, key);
  // Measured before stop(), so a script still in a long pause does not add to the client's time.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The peer is stopped before its records are read, so they are not taken while the script is
  // still running.
  peer.stop();
  return {port, std::move(outcome), peer.accepted(), peer.received(), elapsed};
}

ScriptedPeer::Script answering(std::string response) {
  // The response is captured by copy because the script outlives this call. The connection closes
  // once the script returns, which is what ends the bodies that carry no length.
  return [response](PeerConnection& peer) {
    peer.read_http_request();
    peer.send(response);
  };
}

RequestPlan post_status() { return {"POST", "/status", std::nullopt}; }

// The request as the server parsed it: request line, headers by lower-case name, body.
struct SeenRequest {
  std::string line;
  std::map<std::string, std::string> headers;
  std::string body;
};

// Reads just enough of HTTP for the client's own requests. Input without the blank line that ends
// a head gives an empty SeenRequest, so the comparisons in the test then fail.
SeenRequest parse_request(const std::string& raw) {
  SeenRequest seen;
  const std::size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) return seen;
  seen.body = raw.substr(head_end + 4);
  // `at` is the position of the CRLF that ends the line before the next header. For "POST /
  // HTTP/1.1\r\nHost: a\r\n\r\n" it starts at 15, the header runs from 17 up to 24, and head_end
  // is also 24, so the loop stops after that one header.
  std::size_t at = raw.find("\r\n");
  seen.line = raw.substr(0, at);
  while (at < head_end) {
    const std::size_t next = raw.find("\r\n", at + 2);
    const std::string field = raw.substr(at + 2, next - at - 2);
    const std::size_t colon = field.find(':');
    std::string name = field.substr(0, colon);
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 0x7F can be.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Strips only the blanks straight after the colon; later ones stay, so a test can see whether
    // a value arrived unchanged. A field needs some value here, because substr throws when no
    // non-blank character is found. A repeated name keeps its last value.
    seen.headers[name] = field.substr(field.find_first_not_of(' ', colon + 1));
    at = next;
  }
  return seen;
}

TEST(HttpRequestSender, SendsExactlyThePlannedRequest) {
  using Headers = std::map<std::string, std::string>;
  // The bodiless rows fix a rule: POST and PATCH announce a length of 0, while GET and DELETE send
  // no length at all. In the row with unchanged bytes the two-byte character counts as 2 and the
  // backslash and n as one each, which gives the length of 12.
  const struct {
    const char* name;
    RequestPlan plan;
    std::optional<std::string> key;
    std::string line;
    Headers extra;  // besides host and content-type, which every request has
    std::string body;
  } cases[] = {
      {"post with body and key",
       {"POST", "/api/env/start", R"({"envId":"1"})"},
       "k-123",
       "POST /api/env/start HTTP/1.1",
       {{"authorization", "Bearer k-123"}, {"content-length", "13"}},
       R"({"envId":"1"})"},
      {"post without body or key", post_status(), std::nullopt, "POST /status HTTP/1.1", {{"content-length", "0"}}, ""},
      {"empty key means none", post_status(), "", "POST /status HTTP/1.1", {{"content-length", "0"}}, ""},
      {"lower-case get without body",
       {"get", "/api/tag/list", std::nullopt},
       std::nullopt,
       "GET /api/tag/list HTTP/1.1",
       {},
       ""},
      {"get with a body",
       {"GET", "/api/env/platformList", "{}"},
       std::nullopt,
       "GET /api/env/platformList HTTP/1.1",
       {{"content-length", "2"}},
       "{}"},
      {"patch without body",
       {"Patch", "/p", std::nullopt},
       std::nullopt,
       "PATCH /p HTTP/1.1",
       {{"content-length", "0"}},
       ""},
      {"delete without body", {"delete", "/d", std::nullopt}, std::nullopt, "DELETE /d HTTP/1.1", {}, ""},
      {"tab allowed in key",
       post_status(),
       "a\tb",
       "POST /status HTTP/1.1",
       {{"authorization", "Bearer a\tb"}, {"content-length", "0"}},
       ""},
      {"body bytes unchanged",
       {"POST", "/b", "{\"n\":\"\xC3\xA9\\n\"}"},
       std::nullopt,
       "POST /b HTTP/1.1",
       {{"content-length", "12"}},
       "{\"n\":\"\xC3\xA9\\n\"}"},
      // An identifier appended to a path can hold anything; it must reach the server whole
      // and never break the request line.
      {"unsafe path bytes are encoded",
       {"POST", "/api/x/12#3 4?\r\nX: y\xC3\xA9", std::nullopt},
       std::nullopt,
       "POST /api/x/12%233%204%3F%0D%0AX:%20y%C3%A9 HTTP/1.1",
       {{"content-length", "0"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(kOk), c.plan, c.key);
    EXPECT_FALSE(result.outcome.failed) << result.outcome.text.view();
    EXPECT_EQ(result.outcome.text.view(), "ok");
    const SeenRequest seen = parse_request(result.received);
    EXPECT_EQ(seen.line, c.line);
    // The row lists only what is special to it; the two headers common to all rows are added here,
    // as the port in Host is not known until the exchange has run.
    Headers expected = c.extra;
    expected["host"] = "127.0.0.1:" + std::to_string(result.port);
    expected["content-type"] = "application/json";
    // Compares the whole map, so a header the client adds beyond the expected ones fails the test
    // as surely as a missing one.
    EXPECT_EQ(seen.headers, expected);
    EXPECT_EQ(seen.body, c.body);
  }
}

TEST(HttpRequestSender, AnyCompleteResponseIsTheOutcome) {
  const std::string big_body(9 * 1024 * 1024, 'b');  // beyond common default body limits
  // A status such as 404 or 500 is still an answer, not a failure. In the row with invalid UTF-8,
  // 0xFF and the lone lead byte 0xC3 each become one U+FFFD, while the "a" and "z" around them
  // stay.
  const struct {
    const char* name;
    std::string response;
    std::string text;
  } cases[] = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"code\":0}\n", "{\"code\":0}\n"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
       "hello world"},
      {"read until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close", "until close"},
      {"404 with body", "HTTP/1.1 404 Not Found\r\nContent-Length: 11\r\n\r\n{\"code\":1}\n", "{\"code\":1}\n"},
      {"500 with body", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail", "fail"},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"invalid utf-8", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\na\xFF\xC3z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"large head", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(20000, 'h') + "\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"large body", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big_body.size()) + "\r\n\r\n" + big_body,
       big_body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(c.response), post_status());
    EXPECT_FALSE(result.outcome.failed) << result.outcome.text.view();
    // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch prints the first
    // 200 bytes and not two bodies of 9 MiB.
    EXPECT_TRUE(result.outcome.text.view() == c.text) << result.outcome.text.view().substr(0, 200);
  }
}

// The reason phrase is shown on one line (--fail's message): a tab, the one C0 control character
// a head may carry there, and C1 controls are escaped as the trace escapes them; other characters
// stay as sent, and bytes that are not UTF-8 become U+FFFD.
TEST(HttpRequestSender, ReasonPhraseStaysOneLineOfText) {
  // The last row's literal is split in two because a hex escape takes in all hex digits that
  // follow: without the break, the "2" would become part of \x9B.
  const struct {
    std::string sent;
    std::string reason;
  } cases[] = {
      {"Not Found", "Not Found"},
      {"Not\tFound", "Not\\x09Found"},
      {"N\xC3\xA3o encontrado", "N\xC3\xA3o encontrado"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      // A C1 control is a terminal command too: U+009B opens a control sequence.
      {"Not\xC2\x9B"
       "2JFound",
       "Not\\xc2\\x9b2JFound"},
  };
  for (const auto& c : cases) {
    // The expected reason labels the case because it is already escaped, whereas `sent` may hold
    // raw control bytes.
    SCOPED_TRACE(c.reason);
    const Exchange result =
        exchange(answering("HTTP/1.1 404 " + c.sent + "\r\nContent-Length: 2\r\n\r\nno"), post_status());
    // Ends the test on a failure, since status and reason are then only their defaults and would
    // add misleading errors.
    ASSERT_FALSE(result.outcome.failed) << result.outcome.text.view();
    EXPECT_EQ(result.outcome.status, 404u);
    EXPECT_EQ(result.outcome.reason, c.reason);
  }
}

// With a trace, a failed exchange says in which phase it ended and after how long.
TEST(HttpRequestSender, TracesWhereAFailedExchangeEnded) {
  // The third body arrives in full, three bytes as announced, but is not gzip data. The trace
  // counts that as the body phase too, although the failure is a decoding one.
  const struct {
    const char* name;
    ScriptedPeer::Script script;
    std::string line;
  } cases[] = {
      {"closed before the head", [](PeerConnection& peer) { peer.read_http_request(); },
       "request failed in read of the head after "},
      {"body cut off",
       [](PeerConnection& peer) {
         peer.read_http_request();
         // Announces ten bytes and sends three; the connection then closes when the script
         // returns.
         peer.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
       },
       "request failed in read of the body after "},
      {"body that does not decode",
       [](PeerConnection& peer) {
         peer.read_http_request();
         peer.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc");
       },
       "request failed in read of the body after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    HttpClient client = make_http_client(5);
    // The callback keeps a reference to `lines`, which is declared before the client and so
    // outlives both it and the copy that exchange() receives.
    client.trace = [&lines](std::string_view line) { lines.emplace_back(line); };
    const Exchange result = exchange(c.script, post_status(), std::nullopt, client);
    ASSERT_TRUE(result.outcome.failed);
    ASSERT_FALSE(lines.empty());
    // Only the last line is checked, as earlier ones trace the phases that went well. The time
    // between the fixed start and " ms" differs from run to run.
    EXPECT_TRUE(lines.back().starts_with(c.line) && lines.back().ends_with(" ms")) << lines.back();
  }
}

TEST(HttpRequestSender, RefusedConnectionNamesKindUrlAndOsError) {
  // Listening first gets a port number that is free on this machine; closing the socket then makes
  // the system refuse connections to it.
  std::uint16_t port = 0;
  ::close(ScriptedPeer::listen_tcp_loopback(&port));  // a port nobody listens on any more
  const Shown outcome = send_plan(make_http_client(5), port, post_status(), "key");
  EXPECT_TRUE(outcome.failed);
  // The code and wording come from the system's own ECONNREFUSED and strerror, as both differ
  // between platforms. Equality over the full text also shows that the key does not appear in it.
  EXPECT_EQ(outcome.text.view(),
            "qvhttp error: RequestError(kind=connect, url=\"http://127.0.0.1:" + std::to_string(port) +
                "/status\", cause=OsError(code=" + std::to_string(ECONNREFUSED) + ", text=\"" +
                std::strerror(ECONNREFUSED) + "\"))");
}

// Failures after connecting, each within a 1 s limit.
TEST(HttpRequestSender, FailuresAfterConnecting) {
  // A peer that closes gives a protocol error at once, while one that stays silent runs into the
  // limit, and the kind names the phase: a late head is "timeout", a stalled or cut body is "read
  // of the body".
  const struct {
    const char* name;
    ScriptedPeer::Script script;
    std::string kind;
    std::string cause;  // its start
    // True where only the deadline can end the request, so the test also demands that the client
    // waited for it.
    bool waits_for_limit;
  } cases[] = {
      {"not http", answering("garbage\r\n\r\n"), "protocol", "ProtocolError(category=\"beast.http\", code=", false},
      {"hangs up without answering", [](PeerConnection& peer) { peer.read_http_request(); }, "protocol",
       "ProtocolError(category=\"beast.http\", code=1, text=\"end of stream\")", false},
      {"head too late",
       [](PeerConnection& peer) {
         peer.read_http_request();
         // The pause is half a second longer than the client's limit, so the head would come after
         // the deadline.
         if (peer.pause(1500ms)) peer.send(kOk);
       },
       "timeout", "Deadline(seconds=1, phase=\"read of the head\"))", true},
      // A head without its whole body is a failure, not an empty answer.
      {"body stalls",
       [](PeerConnection& peer) {
         peer.read_http_request();
         // Sends 10 of the 100 bytes promised, which makes the head valid and leaves the client
         // waiting in the body.
         peer.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
         // Keeps the connection open well past the limit; returning here would close it and turn
         // the stall into the cut-short case below.
         peer.pause(5s);
       },
       "read of the body", "Deadline(seconds=1, phase=\"read of the body\"))", true},
      {"body cut short",
       [](PeerConnection& peer) {
         peer.read_http_request();
         // Sends the same bytes as the stalled case, but the script then returns, so the close
         // ends the read before the limit does.
         peer.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
       },
       "read of the body", "ProtocolError(category=\"beast.http\", code=", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(c.script, post_status(), std::nullopt, make_http_client(1));
    EXPECT_TRUE(result.outcome.failed);
    const std::string start = "qvhttp error: RequestError(kind=" + c.kind +
                              ", url=\"http://127.0.0.1:" + std::to_string(result.port) + "/status\", cause=" + c.cause;
    // Only the start is compared, because some rows leave out the error number and its text.
    EXPECT_EQ(result.outcome.text.view().substr(0, start.size()), start) << result.outcome.text.view();
    EXPECT_EQ(result.outcome.text.view().find('\n'), std::string::npos);
    // The upper bound is below two limits of 1 s, so a client that waited a second full period
    // would fail here.
    EXPECT_LT(result.elapsed, 1800ms);
    if (c.waits_for_limit) {
      // Set slightly under the limit of 1 s to leave room for timer rounding.
      EXPECT_GE(result.elapsed, 900ms);
    }
  }
}

TEST(HttpRequestSender, BodyGetsAFreshDeadline) {
  // Head and body each take most of the 1 s limit; together they exceed it.
  const Exchange result = exchange(
      [](PeerConnection& peer) {
        peer.read_http_request();
        // The head arrives at about 0.6 s and the body at about 1.2 s. Each phase stays within its
        // own second, but one deadline shared by both would expire before the body came.
        if (!peer.pause(600ms)) return;
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
        if (!peer.pause(600ms)) return;
        peer.send("late");
      },
      post_status(), std::nullopt, make_http_client(1));
  EXPECT_FALSE(result.outcome.failed) << result.outcome.text.view();
  EXPECT_EQ(result.outcome.text.view(), "late");
}

// Refusals that must happen before any connection is made.
TEST(HttpRequestSender, RefusesBeforeConnecting) {
  // A peer listens in every row, so `accepted` being false is a real result and not just a lack of
  // somewhere to connect to.
  const struct {
    const char* name;
    RequestPlan plan;
    // In the row with NUL the string is built with an explicit length of 5, since a plain literal
    // would end at the NUL and test nothing but "K3Y".
    std::optional<std::string> key;
    std::uint64_t timeout;
    std::string message;  // exact, or the start of it when `prefix_only`
    // Messages with a URL contain the port, which is not known when the table is built, so they
    // are matched only as far as the table can spell them.
    bool prefix_only;
  } cases[] = {
      {"unsupported method",
       {"FETCH", "/status", std::nullopt},
       std::nullopt,
       5,
       "Unsupported HTTP method: FETCH",
       false},
      {"method with blank", {"get ", "/status", std::nullopt}, std::nullopt, 5, "Unsupported HTTP method: get ", false},
      {"timeout 0", post_status(), std::nullopt, 0,
       "qvhttp error: RequestError(kind=timeout, url=\"http://127.0.0.1:", true},
      {"key with CR LF", post_status(), "K3Y\r\nX-Injected: 1", 5,
       "qvhttp error: RequestError(kind=invalid header value, url=\"http://127.0.0.1:", true},
      {"key with LF", post_status(), "K3Y\n", 5, "qvhttp error: RequestError(kind=invalid header value", true},
      {"key with NUL", post_status(), std::string("K3Y\0Z", 5), 5,
       "qvhttp error: RequestError(kind=invalid header value", true},
      {"key with DEL", post_status(), "K3Y\x7F", 5, "qvhttp error: RequestError(kind=invalid header value", true},
      {"key with other control", post_status(), "K3Y\x01", 5, "qvhttp error: RequestError(kind=invalid header value",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(kOk), c.plan, c.key, make_http_client(c.timeout));
    EXPECT_TRUE(result.outcome.failed);
    if (c.prefix_only) {
      EXPECT_EQ(result.outcome.text.view().substr(0, c.message.size()), c.message);
    } else {
      EXPECT_EQ(result.outcome.text.view(), c.message);
    }
    // Each refused key contains this marker, so finding it in the message means that the key, or a
    // part of it, was printed.
    EXPECT_EQ(result.outcome.text.view().find("K3Y"), std::string::npos) << "the key leaked";
    EXPECT_FALSE(result.accepted);
  }
  // Repeats the zero limit to check the whole message, which the table could match only up to the
  // port. The limit is already over in the connect phase.
  const Exchange zero = exchange(answering(kOk), post_status(), std::nullopt, make_http_client(0));
  EXPECT_EQ(zero.outcome.text.view(),
            "qvhttp error: RequestError(kind=timeout, url=\"http://127.0.0.1:" + std::to_string(zero.port) +
                "/status\", cause=Deadline(seconds=0, phase=\"connect\"))");
}

// Body bytes with two- and three-byte characters throughout, so reads split them often.
std::string mixed_text(std::size_t size) {
  // One repeat is 22 bytes long, five of them in the two multi-byte characters, so cuts at
  // different offsets often land inside a character.
  static const std::string kPattern = "{\"name\":\"caf\xC3\xA9 \xE2\x82\xAC\"},\n";
  std::string text;
  text.reserve(size + kPattern.size());
  while (text.size() < size) text += kPattern;
  // Cuts at exactly `size` bytes, perhaps within a character; the loop below then overwrites
  // trailing non-ASCII bytes, keeping the length. For a size of 17 the euro sign loses its third
  // byte, and its two remaining bytes become dots.
  text.resize(size);
  // Never end inside a character: the cut-off bytes would (rightly) be replaced.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80) != 0) text.back() = '.';
  return text;
}

// Frames a body in chunks of equal size with a shorter last one. `codings` only fills the
// Transfer-Encoding header; a body named as gzip must already be compressed by the caller. `chunk`
// must not be 0, or the loop would not advance.
std::string chunked(std::string_view body, std::size_t chunk, std::string_view codings = "chunked") {
  std::string wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: " + std::string(codings) + "\r\n\r\n";
  char size[32];
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::size_t n = std::min(chunk, body.size() - at);
    // Chunk sizes are written in hexadecimal without a prefix: 65536 bytes give "10000". The
    // buffer has room for the 16 digits of a 64-bit size plus CRLF and the final NUL.
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    wire += size;
    wire.append(body.substr(at, n));
    wire += "\r\n";
  }
  // The zero-size chunk ends the body. An empty body skips the loop and consists of this alone,
  // since a chunk of size 0 written earlier would end the message there.
  return wire + "0\r\n\r\n";
}

std::string with_length(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// The failure text for a request to /status on the exchange's port, from its kind on.
std::string failure_for(const Exchange& result, const std::string& rest) {
  // Tables are built before the port is known, so they write PORT where it belongs. Only the first
  // one is replaced, and a text without it is left as it is.
  std::string text = "qvhttp error: RequestError(" + rest;
  if (const std::size_t at = text.find("PORT"); at != std::string::npos)
    text.replace(at, 4, std::to_string(result.port));
  return text;
}

// Sizes around the client's read sizes (64 KiB, 256 KiB), where the body's room starts to be
// mapped (512 KiB) and where it grows, and well past them.
TEST(HttpLargeAnswers, EveryByteArrivesAtAndAcrossReadBoundaries) {
  // Most sizes lie one byte beside a power of two or a whole number of MiB, where an off-by-one in
  // a buffer would lose or repeat a byte. Size 0 also checks that an empty body is an answer in
  // all three framings.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{262143},
        std::size_t{262145}, std::size_t{524287}, std::size_t{524289}, std::size_t{2097153},
        std::size_t{5 * 1024 * 1024 + 3}, std::size_t{8388609}}) {
    const std::string body = mixed_text(size);
    // The third form has neither a length nor chunks, so the end of the connection is what ends
    // its body.
    for (const auto& [framing, response] :
         {std::pair{"content length", with_length(body)}, std::pair{"chunked", chunked(body, 65536)},
          std::pair{"until close", "HTTP/1.1 200 OK\r\n\r\n" + body}}) {
      SCOPED_TRACE(std::string(framing) + ", " + std::to_string(size) + " bytes");
      const Exchange result = exchange(answering(response), post_status());
      ASSERT_FALSE(result.outcome.failed) << result.outcome.text.view();
      // Compared as a truth value so that a mismatch reports the number of bytes instead of
      // printing megabytes of text.
      EXPECT_TRUE(result.outcome.text.view() == body) << "got " << result.outcome.text.view().size() << " bytes";
    }
  }
}

TEST(HttpLargeAnswers, ManySmallChunks) {
  const std::string body = mixed_text(300'000);
  // With chunks of one byte each data byte takes six on the wire, so 300,000 bytes grow to 1.8
  // million, and the multi-byte characters are spread over several chunks.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    const Exchange result = exchange(answering(chunked(body, chunk)), post_status());
    ASSERT_FALSE(result.outcome.failed) << result.outcome.text.view().substr(0, 300);
    EXPECT_TRUE(result.outcome.text.view() == body);
  }
}

// The peer sends the head and then the body in pieces with pauses, so the client's reads end
// exactly where the pieces do.
ScriptedPeer::Script answering_in_pieces(std::string head, std::vector<std::string> pieces) {
  // Head and pieces are captured by copy, because the script runs after this function has
  // returned.
  return [head, pieces](PeerConnection& peer) {
    peer.read_http_request();
    peer.send(head);
    for (const std::string& piece : pieces) {
      // The pause gives the client time to read what was sent so far, which keeps two pieces from
      // merging into one read. A false result ends the script early.
      if (!peer.pause(30ms)) return;
      peer.send(piece);
    }
  };
}

// A body that arrives in pieces, with pauses between them, and the answer it must give.
struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string text;
};

// The caller supplies the head because the framing differs: chunked pieces contain their own
// sizes, while plain ones need a Content-Length for their sum.
void expect_answer(const PiecesCase& c, const std::string& head) {
  SCOPED_TRACE(c.name);
  const Exchange result = exchange(answering_in_pieces(head, c.pieces), post_status());
  ASSERT_FALSE(result.outcome.failed) << result.outcome.text.view();
  EXPECT_TRUE(result.outcome.text.view() == c.text) << result.outcome.text.view().substr(0, 100);
}

// Chunked bodies are decoded where they were read: framing cut anywhere by the reads, extensions,
// trailers and bytes after the last chunk must leave exactly the data.
TEST(HttpLargeAnswers, ChunkFramingSplitAcrossReads) {
  // These 70,000 bytes are 11170 in hexadecimal, the size written in the last row. They put the
  // invalid byte in a chunk beyond the first 64 KiB of data.
  const std::string big(70000, 'b');
  // In the first row even the size is cut: "1" ends one piece and "0" starts the next, and
  // together they mean hexadecimal 10, so 16 bytes of data follow. The start of another response
  // after the last chunk must not show up in the text.
  const PiecesCase cases[] = {
      {"size line and CRLF cut",
       {"5\r\nhel", "lo\r", "\n1", "0\r\n0123456789abcdef\r\n0\r", "\n\r\n"},
       "hello0123456789abcdef"},
      {"extension and trailer", {"5;name=va", "lue\r\nhello\r\n0\r\nX-Tr", "ailer: 1\r\n\r\n"}, "hello"},
      {"trailer of 100 KiB", {"2\r\nok\r\n0\r\nX-Big: " + std::string(100 * 1024, 't'), "\r\n\r\n"}, "ok"},
      {"bytes after the last chunk", {"3\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 200 OK\r\n"}, "abc"},
      {"character cut between chunks", {"2\r\nx\xC3\r\n", "1\r\n\xA9\r\n0\r\n\r\n"}, "x\xC3\xA9"},
      {"invalid byte in a late chunk", {"11170\r\n" + big, "\r\n1\r\n\xFF\r\n0\r\n\r\n"}, big + "\xEF\xBF\xBD"},
  };
  for (const PiecesCase& c : cases) expect_answer(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
}

// A chunk line that never ends is refused, not held without limit.
TEST(HttpLargeAnswers, EndlessChunkLineIsRefused) {
  // The size 5 is valid, but the extension after it runs on for 3 MiB with no line end, so no data
  // byte is ever reached.
  const std::string line = "5;" + std::string(3 * 1024 * 1024, 'e');
  const Exchange result =
      exchange(answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + line), post_status());
  EXPECT_TRUE(result.outcome.failed);
  EXPECT_NE(result.outcome.text.view().find("kind=read of the body"), std::string_view::npos)
      << result.outcome.text.view().substr(0, 300);
}

// Broken chunked framing fails the body with the fault named; what frames no data (extensions,
// the trailer section) is checked as strictly, though never kept.
TEST(HttpLargeAnswers, BrokenChunkFramingIsNamed) {
  // The numbers are values of Beast's HTTP error enumeration, so they depend on the order of that
  // list and must be checked again if a library update changes it.
  const std::string_view bad_chunk = "code=21, text=\"bad chunk\"";
  const std::string_view bad_extension = "code=22, text=\"bad chunk extension\"";
  const std::string_view partial = "code=2, text=\"partial message\"";
  const struct {
    const char* name;
    std::string body;  // after the head, then the peer closes
    std::string_view cause;
  } cases[] = {
      {"size not hex", "x5\r\nhello\r\n0\r\n\r\n", bad_chunk},
      {"size past 64 bits", "10000000000000000\r\nhello\r\n0\r\n\r\n", bad_chunk},
      {"data longer than its size", "5\r\nhelloXY0\r\n\r\n", bad_chunk},
      {"CR without LF in a chunk line", "5\rhello\r\n0\r\n\r\n", "code=11, text=\"bad line ending\""},
      {"blank before the line end", "5 \r\nhello\r\n0\r\n\r\n", bad_extension},
      {"extension without a name", "5;\r\nhello\r\n0\r\n\r\n", bad_extension},
      {"broken extension on the last chunk", "5\r\nhello\r\n0;;\r\n\r\n", bad_extension},
      {"trailer with a length", "5\r\nhello\r\n0\r\nContent-Length: 5\r\n\r\n", "code=19, text=\"bad Content-Length\""},
      {"trailer with a transfer coding", "5\r\nhello\r\n0\r\nTransfer-Encoding: gzip\r\n\r\n",
       "code=20, text=\"bad Transfer-Encoding\""},
      {"connection trailer not a token list", "5\r\nhello\r\n0\r\nConnection: a b\r\n\r\n",
       "code=18, text=\"bad value\""},
      {"folded trailer past 4 KiB", "5\r\nhello\r\n0\r\nX: a\r\n " + std::string(4095, 'b') + "\r\n\r\n",
       "code=8, text=\"header limit exceeded\""},
      {"trailer without a name", "5\r\nhello\r\n0\r\n: 1\r\n\r\n", "code=17, text=\"bad field\""},
      {"closed within a chunk", "5\r\nhel", partial},
      {"closed within the trailer section", "5\r\nhello\r\n0\r\nX: 1\r\n", partial},
      {"quoted extension never closed on its line", "5;a=\"x\r\nhello\r\n0\r\n\r\n\"", partial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result =
        exchange(answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body), post_status());
    // Compares the complete message, so a fault reported with another code, or with extra text
    // after the cause, fails as well.
    EXPECT_EQ(result.outcome.text.view(), failure_for(result,
                                                      "kind=read of the body, url=\"http://127.0.0.1:PORT/status\", "
                                                      "cause=ProtocolError(category=\"beast.http\", " +
                                                          std::string(c.cause) + "))"));
  }
  // The valid counterpart to the rows above: a semicolon inside a quoted extension value, an
  // extension without a value, the upper-case size A for ten bytes, a last chunk written as 000, a
  // proper Connection list and a folded trailer. Only the 5 + 10 data bytes may remain.
  const Exchange framed = exchange(
      answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                "5;a=\"b;c\";d\r\nhello\r\nA\r\n0123456789\r\n000;e=f\r\nConnection: close, x\r\nY: a\r\n b\r\n\r\n"),
      post_status());
  EXPECT_EQ(framed.outcome.text.view(), "hello0123456789");
}

TEST(HttpLargeAnswers, Utf8SplitAcrossReadsIsDecodedAsAWhole) {
  const std::string bad = "\xEF\xBF\xBD";
  // One byte short of 64 KiB, so the first byte of the character that follows is the last one
  // within 64 KiB and its other bytes lie beyond.
  const std::string filler(65535, 'a');
  // The replacement count follows from how far a sequence was valid. F0 9F 98 is a proper start of
  // a character, so it yields one U+FFFD when "x" follows; ED may not be followed by A0, so each
  // of those three bytes is replaced on its own.
  const PiecesCase cases[] = {
      {"valid character split",
       {filler + "\xE2\x82",
        "\xAC"
        "z"},
       filler + "\xE2\x82\xAC"
                "z"},
      {"four bytes split twice", {"\xF0", "\x9F\x98", "\x80"}, "\xF0\x9F\x98\x80"},
      {"truncated sequence split",
       {filler + "\xF0\x9F",
        "\x98"
        "x"},
       filler + bad + "x"},
      {"invalid lead at a boundary", {filler + "\xFF", "\xC3\xA9"}, filler + bad + "\xC3\xA9"},
      {"surrogate split", {"\xED", "\xA0\x80"}, bad + bad + bad},
  };
  for (const PiecesCase& c : cases) {
    // The length is the sum of the pieces, so the framing is correct and only the decoding across
    // reads is under test.
    std::size_t total = 0;
    for (const std::string& piece : c.pieces) total += piece.size();
    expect_answer(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
  }
}

// The largest the process's address space has been (VmPeak, Linux only), in bytes.
std::optional<std::size_t> peak_address_space() {
  // Where this file does not exist the stream fails to open, the loop does not run, and the caller
  // gets no value and skips its check.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number is given in units of 1024 bytes. stoull skips the blanks before it and stops at
    // the unit, so "VmPeak:   2048 kB" gives 2,097,152.
    if (line.starts_with("VmPeak:")) return std::stoull(line.substr(7)) * 1024;
  }
  return std::nullopt;
}

// A head may claim anything; memory follows the bytes that really come.
TEST(HttpLargeAnswers, HugeClaimedLengthThenCloseAllocatesLittle) {
  // The claims are one that no longer fits in 31 bits, one past 32 bits and the largest 64-bit
  // value, to which nothing can be added without wrapping to a small number.
  for (const char* claim : {"2888888880", "100000000000", "18446744073709551615"}) {
    SCOPED_TRACE(claim);
    // Clears what earlier cases and the table's set-up left behind, so the figure read below
    // belongs to this exchange.
    test::reset_largest_allocation();
    // The peak only rises during the life of the process, so what this exchange reserved shows as
    // the difference between two readings, not in either one alone.
    const std::optional<std::size_t> before = peak_address_space();
    const Exchange result = exchange(
        answering(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + claim + "\r\n\r\nshort body"), post_status());
    EXPECT_TRUE(result.outcome.failed);
    const std::string start =
        "qvhttp error: RequestError(kind=read of the body, url=\"http://127.0.0.1:" + std::to_string(result.port) +
        "/status\", cause=ProtocolError(category=\"beast.http\"";
    EXPECT_EQ(result.outcome.text.view().substr(0, start.size()), start) << result.outcome.text.view();
    // The limit is 4 MiB, far below the smallest claim, for an answer whose real body is ten
    // bytes.
    EXPECT_LE(test::largest_allocation(), std::size_t{4} << 20);
    // The body's room is mapped pages rather than operator new: no reservation near the claim
    // may show in the peak of the address space either.
    if (const std::optional<std::size_t> peak = peak_address_space(); peak && before) {
      // The bound is 1 GiB. The smallest claim is about 2.7 GiB, so a reservation of that size
      // would show, while the ordinary growth of the process has ample room.
      EXPECT_LT(*peak - *before, std::size_t{1} << 30);
    }
  }
}

// Interim heads (1xx) come before the real one and are skipped within the head's deadline.
TEST(HttpInterimHeads, AreSkippedUntilTheFinalHead) {
  // 101 is the exception among the interim heads: it would switch the connection to another
  // protocol, so it fails under the client's own error category instead of being skipped.
  const struct {
    const char* name;
    ScriptedPeer::Script script;
    bool failed;
    std::string text;  // the answer, or the start of the failure's cause
  } cases[] = {
      {"100 then 200", answering("HTTP/1.1 100 Continue\r\n\r\n" + kOk), false, "ok"},
      {"103 with fields, then 404",
       answering("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
                 "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnone"),
       false, "none"},
      {"several, each in its own packet",
       answering_in_pieces("HTTP/1.1 100 Continue\r\n\r\n",
                           {"HTTP/1.1 102 Processing\r\n\r\n", "HTTP/1.1 100 Continue\r\n\r\n", kOk}),
       false, "ok"},
      {"100 then close", answering("HTTP/1.1 100 Continue\r\n\r\n"), true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"beast.http\", code=1, "
       "text=\"end of stream\")"},
      {"101 nobody asked for", answering("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n" + kOk), true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"qvhttp\", code=101"},
      {"final head past the one deadline",
       [](PeerConnection& peer) {
         peer.read_http_request();
         // The interim head comes at about 0.6 s and the final one at about 1.2 s. The request
         // must fail, because an interim head does not restart the limit of 1 s.
         if (!peer.pause(600ms)) return;
         peer.send("HTTP/1.1 100 Continue\r\n\r\n");
         if (!peer.pause(600ms)) return;
         peer.send(kOk);
       },
       true,
       "kind=timeout, url=\"http://127.0.0.1:PORT/status\", cause=Deadline(seconds=1, phase=\"read of the head\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(c.script, post_status(), std::nullopt, make_http_client(1));
    EXPECT_EQ(result.outcome.failed, c.failed) << result.outcome.text.view();
    if (!c.failed) {
      EXPECT_EQ(result.outcome.text.view(), c.text);
      continue;
    }
    // Each failing row's text must contain PORT, as replace throws when find does not locate it.
    std::string start = "qvhttp error: RequestError(" + c.text;
    start.replace(start.find("PORT"), 4, std::to_string(result.port));
    EXPECT_EQ(result.outcome.text.view().substr(0, start.size()), start) << result.outcome.text.view();
  }
}

// Keys that cannot reach the server unchanged are refused before connecting, the key unshown.
TEST(HttpRequestSender, RefusesKeysAHeaderCannotCarry) {
  // The 7 is the length of "Bearer ", which leaves 65,526 bytes for the key. The row that is too
  // long puts three more in front, making a value of 65,536.
  const std::string longest(65533 - 7, 'K');  // "Bearer " + key fills the largest header value
  // Trailing blanks are refused because a recipient strips them from a header value, so the server
  // would see a different key. Leading ones are kept, since they follow "Bearer" and so stand
  // inside the value.
  const struct {
    const char* name;
    std::string key;
    bool refused;
  } cases[] = {
      {"too long for a header", "K3Y" + longest, true},
      {"trailing blank", "K3Y ", true},
      {"trailing tab", "K3Y\t", true},
      {"blanks only", "   ", true},
      {"longest that fits", longest, false},
      {"leading and inner blanks", "  K3Y x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(kOk), post_status(), c.key);
    // The peer's view is the proof in both directions: a refused key must not cause a connection,
    // and an accepted one must.
    EXPECT_EQ(result.accepted, !c.refused);
    if (c.refused) {
      // An exact match, in which only the header's name appears, so no part of the key can be in
      // the message.
      EXPECT_EQ(result.outcome.text.view(),
                "qvhttp error: RequestError(kind=invalid header value, url=\"http://127.0.0.1:" +
                    std::to_string(result.port) + "/status\", cause=InvalidHeaderValue(header=\"Authorization\"))");
    } else {
      EXPECT_EQ(result.outcome.text.view(), "ok");
      EXPECT_EQ(parse_request(result.received).headers["authorization"], "Bearer " + c.key);
    }
  }
}

// A peer that accepts and resets at once: the connection was made, so the failure belongs to
// the phase after connecting, however the timing falls.
TEST(HttpRequestSender, ResetAfterConnectingIsNeverAConnectFailure) {
  // The reset can reach the client before, during or after its write, and a single run would meet
  // just one of these timings, so the exchange is repeated.
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    const Exchange result = exchange([](PeerConnection& peer) { peer.reset(); }, post_status());
    EXPECT_TRUE(result.outcome.failed);
    // Which later phase is named depends on the timing, so the test rules out only the connect
    // kind.
    EXPECT_EQ(result.outcome.text.view().find("kind=connect"), std::string::npos) << result.outcome.text.view();
  }
}

// The seam for tests and fuzzing: the same exchange on a stream connected another way (a Unix
// socket here), limits in milliseconds.
TEST(HttpRequestOnStream, RunsTheExchangeOnAnyConnectedStream) {
  const struct {
    const char* name;
    std::string reply;  // sent after the request, then the server end stays open
    bool failed;
    std::string text;
  } cases[] = {
      {"answer", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "hello"},
      {"interim then answer", "HTTP/1.1 100 Continue\r\n\r\n" + kOk, false, "ok"},
      {"body stalls", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf", true,
       "qvhttp error: RequestError(kind=read of the body, url=\"http://127.0.0.1:8080/status\", "
       "cause=Deadline(seconds=0.25, phase=\"read of the body\"))"},
      {"no head", "", true,
       "qvhttp error: RequestError(kind=timeout, url=\"http://127.0.0.1:8080/status\", "
       "cause=Deadline(seconds=0.25, phase=\"read of the head\"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that no socket left by the one before is in the way.
    const qvtest::SocketDir dir("qv-http-seam");
    ASSERT_TRUE(dir.made());
    ScriptedPeer peer(ScriptedPeer::bind_unix(dir.path()), [&c](PeerConnection& server) {
      server.read_http_request();
      server.send(c.reply);
      // Holds the server end open far beyond the limit of 250 ms, so a missing head or body has to
      // end by deadline and not by a close. For the "no head" case the reply is empty.
      server.pause(5s);
    });
    // Stands in for the usual TCP connect. It must leave the stream connected or return the
    // failure, and it passes on the deadline it is given.
    const Connect over_unix_socket = [&dir](Stream& stream, const Deadline& deadline) {
      if (const StreamStatus opened = stream.open(AF_UNIX); !opened.ok()) return opened;
      // Zeroed first, so that the copy of at most size - 1 bytes below is followed by a NUL even
      // when the path fills the field.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, dir.path().c_str(), sizeof address.sun_path - 1);
      return stream.connect(reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
    };
    HttpClient client;
    // Set directly because make_http_client takes whole seconds. It appears in the messages as
    // 0.25.
    client.limit = 250ms;
    // The port 8080 only serves to form the URL in the messages; the bytes travel over the Unix
    // socket.
    const Shown outcome = send_plan(client, 8080, post_status(), "k", over_unix_socket);
    peer.stop();
    EXPECT_EQ(outcome.failed, c.failed);
    EXPECT_EQ(outcome.text.view(), c.text);
    // Checks that the server got a normal HTTP request over this stream too, by the first line it
    // received.
    EXPECT_EQ(peer.received().substr(0, peer.received().find("\r\n")), "POST /status HTTP/1.1");
  }
}

// A server may answer before it has read the request and close: the answer is what counts.
TEST(HttpEarlyAnswer, AnAnswerSentBeforeTheRequestWasTakenIsTheOutcome) {
  // 16 MiB are meant to exceed what the socket buffers take in, so the client is still writing
  // when the peer answers and closes.
  const RequestPlan large{"POST", "/status", std::string(16 * 1024 * 1024, 'x')};
  const auto refuse_unread = [](std::string answer) {
    return [answer](PeerConnection& peer) {
      // The head only: the body is left unread, so the close resets the connection.
      while (peer.received().find("\r\n\r\n") == std::string::npos) {
        // An empty read means that nothing more will come, so the script gives up instead of
        // looping forever.
        if (peer.read_some().empty()) return;
      }
      peer.send(answer);
    };
  };
  const Exchange answered = exchange(
      refuse_unread(
          "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"code\":\"big\"}\n"),
      large);
  ASSERT_FALSE(answered.outcome.failed) << answered.outcome.text.view();
  EXPECT_EQ(answered.outcome.text.view(), "{\"code\":\"big\"}\n");
  EXPECT_EQ(answered.outcome.status, 413u);
  EXPECT_EQ(answered.outcome.reason, "Payload Too Large");

  // Without a whole answer the write's failure stands, as before.
  for (const std::string& partial :
       {std::string(), std::string("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 50\r\n\r\n{")}) {
    SCOPED_TRACE(partial);
    // The two partial answers are nothing at all and a head that promises 50 bytes but brings one.
    // Neither is complete, so the client reports the write and not the read that followed it.
    const Exchange cut = exchange(refuse_unread(partial), large);
    EXPECT_TRUE(cut.outcome.failed);
    // Checked up to the OS error only, because the code the system gives for a write to a closed
    // connection can vary.
    EXPECT_TRUE(cut.outcome.text.view().starts_with(
        failure_for(cut, "kind=write, url=\"http://127.0.0.1:PORT/status\", cause=OsError(")))
        << cut.outcome.text.view();
  }
}

// Bodies a server compressed without being asked are decoded; codings we cannot undo are named.
TEST(HttpCodedAnswers, GzipAndDeflateAreDecodedOthersRefused) {
  const std::string text = "{\"list\":[\"caf\xC3\xA9\"]}";
  const std::string gzip = test::compressed(text, test::Wrapper::gzip);
  // The coding that HTTP calls deflate is the zlib format, hence this wrapper and not a bare
  // deflate stream.
  const std::string deflate = test::compressed(text, test::Wrapper::zlib);
  // Completes a head: it adds the length of the bytes as sent, after compression, then the blank
  // line and the body.
  const auto length = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // Codings are listed in the order they were applied, so "deflate, gzip" has to be undone from
  // the right, gzip first. Their names are matched without regard to case. An unknown content
  // coding does not matter on a 204, which has no body.
  const struct {
    const char* name;
    std::string response;
    bool failed;
    std::string text;  // the answer, or the failure from its kind on
  } cases[] = {
      {"content gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + length(gzip), false, text},
      {"content deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: Deflate\r\n" + length(deflate), false, text},
      {"transfer gzip, chunked", chunked(gzip, 7, "gzip, chunked"), false, text},
      {"transfer gzip until close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" + gzip, false, text},
      {"two codings",
       "HTTP/1.1 200 OK\r\nContent-Encoding: deflate, gzip\r\n" +
           length(test::compressed(deflate, test::Wrapper::gzip)),
       false, text},
      {"decoded text with invalid UTF-8",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + length(test::compressed("a\xFFz", test::Wrapper::gzip)), false,
       "a\xEF\xBF\xBDz"},
      {"no body to decode", "HTTP/1.1 204 No Content\r\nContent-Encoding: br\r\n\r\n", false, ""},
      {"unsupported content coding", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n" + length("xyz"), true,
       "kind=decode, url=\"http://127.0.0.1:PORT/status\", cause=UnsupportedCoding(field=\"Content-Encoding\", "
       "coding=\"br\"))"},
      {"unsupported transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: compress, chunked\r\n\r\n0\r\n\r\n", true,
       "kind=decode, url=\"http://127.0.0.1:PORT/status\", cause=UnsupportedCoding(field=\"Transfer-Encoding\", "
       "coding=\"compress\"))"},
      {"corrupt gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + length(text), true,
       "kind=decode, url=\"http://127.0.0.1:PORT/status\", cause=DecodeError(coding=\"gzip\", text=\"incorrect header "
       "check\"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(c.response), post_status());
    EXPECT_EQ(result.outcome.failed, c.failed) << result.outcome.text.view();
    // Failures are compared in full as well, so the message must name the right header field and
    // coding.
    EXPECT_EQ(result.outcome.text.view(), c.failed ? failure_for(result, c.text) : c.text);
  }
}

// Heads are read as the grammar lets a recipient read them, up to one limit for the whole head
// whatever its lines' lengths; what could frame the body two ways is refused.
TEST(HttpHeads, LenientWhereAllowedStrictWhereAmbiguous) {
  const std::string long_line = "X-Big: " + std::string(100 * 1024, 'h') + "\r\n";
  // One line is 102,409 bytes, so ten come to 1,024,090, just under the 1,048,576 of 1 MiB, and
  // eleven to 1,126,499, which is over it.
  const auto long_lines = [&](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += long_line;
    return lines;
  };
  const struct {
    const char* name;
    std::string response;
    bool failed;
    std::string text;  // the answer, or the failure from its kind on
    // Has two uses: the reason phrase expected with an answer, or the error's text expected within
    // a failure message.
    std::string reason = {};
  } cases[] = {
      {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, "ok", "OK"},
      // Without a reason phrase the status's usual one stands in (for --fail's message).
      {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, "ok", "OK"},
      {"no reason phrase after the blank", "HTTP/1.1 201 \r\nContent-Length: 2\r\n\r\nok", false, "ok", "Created"},
      {"bare LF, no reason, chunked", "HTTP/1.1 404\nTransfer-Encoding: chunked\n\n2\r\nok\r\n0\r\n\r\n", false, "ok",
       "Not Found"},
      {"a header line of 100 KiB", "HTTP/1.1 200 OK\r\n" + long_line + "Content-Length: 2\r\n\r\nok", false, "ok",
       "OK"},
      {"a head of nearly 1 MiB", "HTTP/1.1 200 OK\r\n" + long_lines(10) + "Content-Length: 2\r\n\r\nok", false, "ok",
       "OK"},
      {"a head over 1 MiB", "HTTP/1.1 200 OK\r\n" + long_lines(11) + "Content-Length: 2\r\n\r\nok", true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"beast.http\", code=",
       "header limit exceeded"},
      {"one line over 1 MiB", "HTTP/1.1 200 OK\r\nX-Huge: " + std::string(1100 * 1024, 'h') + "\r\n\r\nok", true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"beast.http\", code=",
       "header limit exceeded"},
      {"length and chunked",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"beast.http\", code=",
       "bad Transfer-Encoding"},
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!", true,
       "kind=protocol, url=\"http://127.0.0.1:PORT/status\", cause=ProtocolError(category=\"beast.http\", code=",
       "bad Content-Length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange result = exchange(answering(c.response), post_status());
    EXPECT_EQ(result.outcome.failed, c.failed) << result.outcome.text.view().substr(0, 300);
    if (!c.failed) {
      EXPECT_EQ(result.outcome.text.view(), c.text);
      EXPECT_EQ(result.outcome.reason, c.reason);
      continue;
    }
    // A protocol failure that says what was wrong, never an internal one.
    EXPECT_TRUE(result.outcome.text.view().starts_with(failure_for(result, c.text))) << result.outcome.text.view();
    // The rows leave the error's number open and tie the failure to its cause by the quoted text
    // instead.
    EXPECT_NE(result.outcome.text.view().find("text=\"" + c.reason + "\""), std::string_view::npos)
        << result.outcome.text.view();
  }
}

TEST(HttpMakeHttpClient, MapsSecondsWithoutOverflow) {
  // In nanoseconds this is about 3.2e18, which still fits in a signed 64-bit count with its
  // maximum of about 9.2e18.
  constexpr std::uint64_t kCentury = 3'155'760'000;  // 100 years of 365.25 days
  const struct {
    std::uint64_t seconds;
    // No value means no time limit. A trillion seconds would be 1e21 nanoseconds, too many for 64
    // bits, so such requests drop the limit instead of wrapping round.
    std::optional<std::chrono::seconds> limit;
  } cases[] = {
      {0, 0s},
      {15, 15s},
      {kCentury, std::chrono::seconds(kCentury)},
      {1'000'000'000'000, std::nullopt},
      {9'223'372'036'854'775'808ULL, std::nullopt},  // would turn negative as a signed count
      {std::numeric_limits<std::uint64_t>::max(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(make_http_client(c.seconds).limit, c.limit);
  }
}

TEST(HttpMakeHttpClient, HugeLimitsStillWork) {
  // Deadlines this far away must neither overflow into the past nor fail the request.
  for (const std::uint64_t seconds : {std::uint64_t{3'155'760'000}, std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(seconds);
    // The first value still gives a real deadline, a century away, and the second gives none, so
    // both paths have to complete a normal exchange.
    const Exchange result = exchange(answering(kOk), post_status(), std::nullopt, make_http_client(seconds));
    EXPECT_FALSE(result.outcome.failed) << result.outcome.text.view();
    EXPECT_EQ(result.outcome.text.view(), "ok");
  }
}

}  // namespace
}  // namespace qv::http_request_sender_test
