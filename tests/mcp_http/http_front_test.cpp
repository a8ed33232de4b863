// The server under the endpoint, driven with exact bytes: every refusal before the handler, the
// limits on heads, bodies and connections, event streams, and a client that leaves mid-answer.
#include "mcp_http/http_front.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_http/raw_client.hpp"

namespace mcphttptest::http_front_test {
namespace {

using namespace qv::mcp_http;

// Waits for a state of the server, never for a stretch of time; the limit only ends a hung test.
template <class Predicate>
bool eventually(Predicate p) {
  // The deadline is fixed once, before the loop. The state is tested ahead of the clock, so one
  // that already holds returns true at once.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!p()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

// Lets one thread hold another until a point is reached. It opens once and stays open, so a wait
// that begins after open() returns immediately.
class Gate {
 public:
  void open() {
    // The flag changes under the lock. Otherwise a waiter could test it, miss the notification,
    // and then sleep until its time ran out.
    const std::lock_guard l(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock l(m_);
    // The predicate covers both a spurious wakeup and an open() that came first. After ten seconds
    // the result is false, so a broken test fails instead of hanging.
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

Config test_config() {
  Config c;
  c.access.token = "secret-token";
  // This entry's port is not the one the server will be bound to, which shows that an allowed
  // entry is matched as written and not against the bound port.
  c.access.allowed_hosts = {"host.docker.internal:8931"};
  return c;
}

// Answers with the method and the body, so a test can tell from the response which request reached
// the handler and what it carried.
Handler echo() {
  return [](Request r, std::shared_ptr<Exchange> x) {
    x->respond({200, {{"Content-Type", "application/json"}}, r.method + " " + r.body});
  };
}

// A failed start is reported here and comes back as null, so callers must check the pointer before
// using it.
std::unique_ptr<HttpFront> serve(Config config, Handler handler) {
  auto started = HttpFront::start(std::move(config), std::move(handler));
  if (auto* failed = std::get_if<BindFailure>(&started)) {
    ADD_FAILURE() << "cannot serve: errno " << failed->error;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<HttpFront>>(started));
}

// Builds only a head, without a token. Each of the lines must end in \r\n; the last \r\n written
// here is the blank line that closes the head.
std::string head_to(unsigned short port, const std::string& lines) {
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + lines + "\r\n";
}

TEST(HttpFront, RefusesBeforeTheHandlerAndAnswersWhatPasses) {
  // Atomic because the handler counts on the server's side while the test reads here, and declared
  // before the server so that it outlives the handler using it.
  std::atomic<int> handled{0};
  auto front = serve(test_config(), [&](Request r, std::shared_ptr<Exchange> x) {
    ++handled;
    echo()(std::move(r), std::move(x));
  });
  ASSERT_TRUE(front);
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing. They take the port as an argument
    // because it is known only once the server runs.
    std::string (*make)(unsigned short port);
    unsigned status;
    const char* must_contain;
  } cases[] = {
      {"accepted", [](unsigned short p) { return request("POST", "/mcp", p, "{}"); }, 200, "POST {}"},
      {"allowed extra host",
       [](unsigned short) {
         return std::string(
             "POST /mcp HTTP/1.1\r\nHost: host.docker.internal:8931\r\nAuthorization: Bearer secret-token\r\n"
             "Content-Length: 0\r\n\r\n");
       },
       200, "POST"},
      {"loopback origin",
       [](unsigned short p) { return request("POST", "/mcp", p, "{}", "Origin: http://localhost:3000\r\n"); }, 200, ""},
      // The 403 comes while the announced body is still unsent: nothing past the head was read.
      {"foreign origin, body unsent",
       [](unsigned short p) {
         return head_to(p,
                        "Origin: http://evil.example\r\nAuthorization: Bearer secret-token\r\nContent-Length: 100\r\n");
       },
       403, ""},
      // Sent along, the unread body must not turn the close into a reset that loses the answer.
      {"foreign origin, body sent",
       [](unsigned short p) {
         // 1 << 20 is 1048576, exactly the length announced. No token is sent, and the answer is
         // still 403 rather than 401: the origin is judged first.
         return head_to(p, "Origin: http://evil.example\r\nContent-Length: 1048576\r\n") + std::string(1 << 20, 'x');
       },
       403, ""},
      {"foreign host",
       [](unsigned short) {
         // No token here either, so a foreign host is also refused ahead of the token check.
         return std::string("POST /mcp HTTP/1.1\r\nHost: evil.example.com\r\nContent-Length: 100\r\n\r\n");
       },
       403, ""},
      {"two hosts", [](unsigned short p) { return head_to(p, "Host: evil.example.com\r\nContent-Length: 0\r\n"); }, 403,
       ""},
      {"no token", [](unsigned short p) { return request("POST", "/mcp", p, "{}", "", ""); }, 401,
       "WWW-Authenticate: Bearer"},
      {"wrong token", [](unsigned short p) { return request("POST", "/mcp", p, "{}", "", "secret-tokem"); }, 401,
       "WWW-Authenticate: Bearer"},
      {"other path", [](unsigned short p) { return request("POST", "/other", p, "{}"); }, 404, ""},
      {"other method", [](unsigned short p) { return request("PUT", "/mcp", p, "{}"); }, 405,
       "Allow: GET, POST, DELETE"},
      {"declared body too large",
       [](unsigned short p) {
         // The limit is 16 MiB, or 16777216 bytes, and this announces one byte more. No body
         // follows, so the refusal must rest on the header alone.
         return head_to(p, "Authorization: Bearer secret-token\r\nContent-Length: 16777217\r\n");
       },
       413, ""},
      {"head too large",
       [](unsigned short p) {
         // 70 KiB of padding makes the head too large, while the rest of the request is one that
         // would be accepted.
         return request("POST", "/mcp", p, "{}", "X-Pad: " + std::string(70 * 1024, 'a') + "\r\n");
       },
       431, ""},
  };
  for (const auto& c : cases) {
    // A new connection for each case, so that unread bytes or a close after one refusal cannot
    // disturb the next.
    Raw client(front->port());
    ASSERT_TRUE(client.send(c.make(front->port()))) << c.what;
    auto response = client.read_response();
    ASSERT_TRUE(response) << c.what;
    EXPECT_EQ(status_of(*response), c.status) << c.what << "\n" << *response;
    // An empty must_contain is found in any response, so those rows check the status alone.
    EXPECT_NE(response->find(c.must_contain), std::string::npos) << c.what << "\n" << *response;
  }
  // Only the three rows that expect 200 may reach the handler. A refusal that called it first
  // would raise the count.
  EXPECT_EQ(handled.load(), 3);
}

// A chunked body announces no total, so the limit can only be applied by counting while it is
// read.
TEST(HttpFront, ChunkedBodyOverTheLimitIsRefused) {
  auto front = serve(test_config(), echo());
  ASSERT_TRUE(front);
  Raw client(front->port());
  ASSERT_TRUE(
      client.send(head_to(front->port(), "Authorization: Bearer secret-token\r\nTransfer-Encoding: chunked\r\n")));
  // The chunk size is hexadecimal: 100000 is 1048576 bytes. Seventeen chunks make 17 MiB, one past
  // the limit, and the closing empty chunk is never sent, so the refusal cannot wait for the
  // body's end.
  const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";  // 1 MiB a chunk
  for (int i = 0; i < 17; ++i) {
    if (!client.send(chunk)) break;  // the server may stop reading once it has refused
  }
  auto response = client.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(status_of(*response), 413u);
}

TEST(HttpFront, KeepsTheConnectionForPipelinedRequests) {
  auto front = serve(test_config(), echo());
  ASSERT_TRUE(front);
  Raw client(front->port());
  // Both requests are sent before any answer is read, so the server must keep the bytes that
  // follow the first body and treat them as the next request.
  ASSERT_TRUE(client.send(request("POST", "/mcp", front->port(), "1") + request("POST", "/mcp", front->port(), "2")));
  // The two reads run from left to right, so this also checks that the answers come in the order
  // of the requests.
  auto first = client.read_response(), second = client.read_response();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->find("POST 1"), std::string::npos);
  EXPECT_NE(second->find("POST 2"), std::string::npos);
}

// An HTTP/1.0 client keeps its connection only when the answer says so; without the header it
// waits for the close that never comes.
TEST(HttpFront, KeepsAnHttp10ConnectionThatAsksForIt) {
  auto front = serve(test_config(), echo());
  ASSERT_TRUE(front);
  Raw client(front->port());
  std::string r = request("POST", "/mcp", front->port(), "1", "Connection: keep-alive\r\n");
  // Both version strings are 8 characters long, so only the version changes.
  r.replace(r.find("HTTP/1.1"), 8, "HTTP/1.0");
  // The same request twice on one connection: a second answer can come only if the connection was
  // kept after the first.
  ASSERT_TRUE(client.send(r + r));
  auto first = client.read_response(), second = client.read_response();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->find("Connection: keep-alive\r\n"), std::string::npos) << *first;
  EXPECT_NE(second->find("POST 1"), std::string::npos) << *second;
}

TEST(HttpFront, CutsOffASlowHeadWhileServingOthers) {
  auto config = test_config();
  // Shortened so that the cut-off comes quickly; the time runs for a head that is not yet
  // complete.
  config.limits.head_deadline = std::chrono::milliseconds(300);
  auto front = serve(config, echo());
  ASSERT_TRUE(front);
  Raw slow(front->port());
  // The head breaks off inside a header name, so the server cannot answer and can only wait for
  // more.
  ASSERT_TRUE(slow.send("POST /mcp HTTP/1.1\r\nHo"));
  {
    // A complete request must be served while the slow one is still pending.
    Raw other(front->port());
    ASSERT_TRUE(other.send(request("POST", "/mcp", front->port(), "{}")));
    auto response = other.read_response();
    ASSERT_TRUE(response);
    EXPECT_EQ(status_of(*response), 200u);
  }
  // The result is not checked, because the deadline may already have passed and closed the
  // connection.
  slow.send("s");
  EXPECT_TRUE(slow.read_until_closed());
  // Exactly one: the connection served in between must not be counted as a timeout.
  EXPECT_EQ(front->stats().head_timeouts, 1u);
}

TEST(HttpFront, AnswersTheConnectionPastTheLimitWith503) {
  auto config = test_config();
  auto front = serve(config, echo());
  ASSERT_TRUE(front);
  std::vector<std::unique_ptr<Raw>> held;
  // These connections send nothing. Being open is enough to use up the limit.
  for (std::size_t i = 0; i < config.limits.max_connections; ++i) held.push_back(std::make_unique<Raw>(front->port()));
  // A connect can succeed before the server has accepted the connection, so the test waits for the
  // server's own count. Otherwise the extra client below might still find a place.
  ASSERT_TRUE(eventually([&] { return front->stats().open_connections == config.limits.max_connections; }));
  {
    Raw extra(front->port());
    // The send may fail if the server has already answered and closed. What counts is the
    // response.
    extra.send(request("POST", "/mcp", front->port(), "{}"));
    auto response = extra.read_response();
    ASSERT_TRUE(response);
    EXPECT_EQ(status_of(*response), 503u);
    EXPECT_NE(response->find("Retry-After: 1"), std::string::npos);
  }
  held.front()->close();
  // The server notices a close in its own time. Without this wait the next client could still be
  // met with a 503.
  ASSERT_TRUE(eventually([&] { return front->stats().open_connections == config.limits.max_connections - 1; }));
  Raw next(front->port());
  next.send(request("POST", "/mcp", front->port(), "{}"));
  auto response = next.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(status_of(*response), 200u);
}

TEST(HttpFront, StreamsEventsWrittenFromAnotherThread) {
  // The gate and the thread are declared before the server, because its handler refers to both.
  Gate second_event;
  std::thread writer;
  auto front = serve(test_config(), [&](Request, std::shared_ptr<Exchange> x) {
    x->open_stream({{"Mcp-Session-Id", "abc"}});
    x->send_event("{\"n\":1}");
    // The exchange is captured by value, so the shared pointer keeps it alive after the handler
    // has returned.
    writer = std::thread([x, &second_event] {
      if (second_event.wait()) x->send_event("{\"n\":2}\n{\"more\":true}");
      // Runs even when the gate times out, so the client's last read and the join below can both
      // end.
      x->finish_stream();
    });
  });
  ASSERT_TRUE(front);
  Raw client(front->port());
  ASSERT_TRUE(client.send(request("POST", "/mcp", front->port(), "{}")));
  auto head = client.read_until("\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_NE(head->find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(head->find("Mcp-Session-Id: abc"), std::string::npos);
  auto first = client.read_until("\n\n");
  ASSERT_TRUE(first);
  // The gate is still closed here, so the first event must have been sent at once and not held
  // back until the stream finished.
  EXPECT_EQ(*first, "event: message\ndata: {\"n\":1}\n\n");
  second_event.open();
  std::string rest;
  EXPECT_TRUE(client.read_until_closed(&rest));
  // A line break inside an event would end its data line, so the text is split over two data lines
  // of the same event.
  EXPECT_EQ(rest, "event: message\ndata: {\"n\":2}\ndata: {\"more\":true}\n\n");
  writer.join();
}

// A client that leaves while its call runs is how a call is given up; the handler must learn it
// whether it was going to answer whole or by stream.
TEST(HttpFront, TellsTheHandlerWhenTheClientLeaves) {
  for (const bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    Gate entered;
    std::promise<void> gone;
    // Keeps the exchange usable after the handler has returned, the client has left and the server
    // has stopped.
    std::shared_ptr<Exchange> kept;
    auto front = serve(test_config(), [&](Request, std::shared_ptr<Exchange> x) {
      if (streaming) x->open_stream({});
      // A promise can be set only once, so a second call of this callback would throw.
      x->on_client_gone([&] { gone.set_value(); });
      kept = x;
      // Opened last: by then the callback is registered and the exchange stored, and the gate's
      // mutex makes both visible to the test's thread.
      entered.open();
    });
    ASSERT_TRUE(front);
    auto was_gone = gone.get_future();
    {
      Raw client(front->port());
      ASSERT_TRUE(client.send(request("POST", "/mcp", front->port(), "{}")));
      ASSERT_TRUE(entered.wait());
      if (streaming) {
        // Reading the head first makes sure the client leaves in the middle of a stream that has
        // really begun.
        ASSERT_TRUE(client.read_until("\r\n\r\n"));
      }
    }
    ASSERT_EQ(was_gone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(kept->client_gone());
    // The result tells a handler that its event will not arrive, so a long call can stop producing
    // them.
    EXPECT_FALSE(kept->send_event("{}"));
    kept->respond({200, {}, "late"});  // ignored, and harmless
    front->stop();
    kept->respond({200, {}, "after the end"});  // dropped: nothing is queued past the stop
  }
}

TEST(HttpFront, WithoutATokenNoHeaderIsAsked) {
  auto config = test_config();
  // An absent token, not an empty one, is what turns the check off. The same request without the
  // header gets 401 in the first test.
  config.access.token.reset();
  auto front = serve(config, echo());
  ASSERT_TRUE(front);
  Raw client(front->port());
  ASSERT_TRUE(client.send(request("POST", "/mcp", front->port(), "{}", "", "")));
  auto response = client.read_response();
  ASSERT_TRUE(response);
  EXPECT_EQ(status_of(*response), 200u);
}

TEST(HttpFront, AnAddressInUseIsAFailureWithItsCause) {
  auto first = serve(test_config(), echo());
  ASSERT_TRUE(first);
  auto config = test_config();
  // The port comes from a server that is still running and holds it throughout this test.
  config.port = first->port();
  auto second = HttpFront::start(config, echo());
  ASSERT_TRUE(std::holds_alternative<BindFailure>(second));
  EXPECT_EQ(std::get<BindFailure>(second).error, EADDRINUSE);
  // Text that is no address at all must come back as the same kind of failure and not as an
  // exception.
  config.bind_address = "not an address";
  EXPECT_TRUE(std::holds_alternative<BindFailure>(HttpFront::start(config, echo())));
}

}  // namespace
}  // namespace mcphttptest::http_front_test
