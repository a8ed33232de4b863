// qv-mcp --http under load and faults: every connection the server allows busy at once, a client
// that walks away from its call, a head that never ends, and a client that never reads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp_http/http_child.hpp"
#include "mcp_http/http_server.hpp"
#include "support/standin.hpp"

namespace mcphttptest::http_load_test {
namespace {

using namespace std::chrono_literals;

// Waits for a state, never for a stretch of time; the limit only ends a hung test.
template <class Predicate>
bool eventually(Predicate p, std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!p()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string rpc(const Json& id, const std::string& method, Json params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump();
}

std::string header_of(const std::string& response, const std::string& name) {
  const std::size_t at = response.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return response.substr(start, response.find("\r\n", start) - start);
}

// How a client speaks: a session begun with `initialize`, or each request standing alone.
enum class Revision { handshake, stateless };

const char* name_of(Revision r) { return r == Revision::handshake ? "2025-11-25 session" : "2026-07-28 stateless"; }

// One client of one revision: the headers and the envelope its requests carry.
struct Speaker {
  Revision revision;
  std::string session;  // handshake: the Mcp-Session-Id its `initialize` was given

  std::string headers(const std::string& method, const std::string& tool = "") const {
    if (revision == Revision::handshake) {
      return "Mcp-Session-Id: " + session + "\r\nMCP-Protocol-Version: 2025-11-25\r\n";
    }
    std::string h = "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: " + method + "\r\n";
    if (!tool.empty()) h += "Mcp-Name: " + tool + "\r\n";
    return h;
  }
  std::string body(const Json& id, const std::string& method, Json params = Json::object()) const {
    if (revision == Revision::stateless) {
      params["_meta"] = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                         {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
    }
    return rpc(id, method, std::move(params));
  }
  std::string call(const HttpChild& server, const Json& id, const std::string& tool, const Json& arguments) const {
    return server.post_bytes(body(id, "tools/call", {{"name", tool}, {"arguments", arguments}}),
                             headers("tools/call", tool));
  }
};

std::string initialize_body() {
  return rpc(0, "initialize",
             {{"protocolVersion", "2025-11-25"},
              {"capabilities", Json::object()},
              {"clientInfo", {{"name", "load"}, {"version", "1"}}}});
}

// A handshake client's session, begun on a connection of its own.
std::optional<Speaker> begin(HttpChild& server, Revision revision) {
  if (revision == Revision::stateless) return Speaker{revision, {}};
  const std::optional<std::string> init = server.post(initialize_body());
  if (!init || header_of(*init, "Mcp-Session-Id").empty()) return std::nullopt;
  return Speaker{revision, header_of(*init, "Mcp-Session-Id")};
}

// A call's arguments and what the application must have been sent for it: each call of the
// load names its client and its place, so a result handed to the wrong call shows.
struct Expected {
  std::string tool;
  Json arguments;
  std::string path;
  std::string body;
};

Expected expected_call(int client, int call) {
  const std::string env_id = "c" + std::to_string(client) + "-" + std::to_string(call);
  switch (call % 3) {
    case 0: return {"env_status", {{"envId", env_id}}, "/api/env/status", Json{{"envId", env_id}}.dump()};
    case 1: return {"env_info", {{"envId", env_id}}, "/api/env/detail", Json{{"envId", env_id}}.dump()};
    default: {
      const int page = client * 10 + call;
      return {"env_list", {{"pageNo", page}}, "/api/env/page", Json{{"pageNo", page}, {"pageSize", 10}}.dump()};
    }
  }
}

// The whole connection limit in use: 64 clients, half in sessions and half stateless, each on a
// connection of its own with its calls pipelined behind one another, every client numbering its
// calls from 1 as clients do. All of them are sent before any answer is read. Each call must come
// back once, with its own id and the echo of its own arguments, and a last tools/list after them
// shows that nothing else came in between.
TEST(McpHttpLoad, SixtyFourClientsEachGetTheirOwnAnswersOnce) {
  constexpr int kClients = 64;
  constexpr int kCalls = 4;
  qvtest::Standin standin;
  HttpChild server({"--port", standin.port_text()});
  ASSERT_NE(server.port(), 0);

  std::vector<Speaker> speakers;
  for (int c = 0; c < kClients; ++c) {
    std::optional<Speaker> s = begin(server, c % 2 == 0 ? Revision::handshake : Revision::stateless);
    ASSERT_TRUE(s) << "no session for client " << c << ": " << server.stderr_text();
    speakers.push_back(std::move(*s));
  }
  std::vector<std::unique_ptr<Raw>> clients;
  for (int c = 0; c < kClients; ++c) {
    std::string batch;
    for (int k = 1; k <= kCalls; ++k) {
      const Expected e = expected_call(c, k);
      batch += speakers[c].call(server, k, e.tool, e.arguments);
    }
    batch += server.post_bytes(speakers[c].body("last", "tools/list"), speakers[c].headers("tools/list"));
    clients.push_back(std::make_unique<Raw>(server.port()));
    ASSERT_TRUE(clients.back()->send(batch)) << "client " << c;
  }
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE(std::string("client ") + std::to_string(c) + ", " + name_of(speakers[c].revision));
    for (int k = 1; k <= kCalls; ++k) {
      const Expected e = expected_call(c, k);
      const std::optional<std::string> r = clients[c]->read_response();
      ASSERT_TRUE(r) << "call " << k << " unanswered";
      ASSERT_EQ(status_of(*r), 200u) << *r;
      const Json body = body_of(*r);
      EXPECT_EQ(body["id"], k) << *r;
      const Json& echo = body["result"]["structuredContent"];
      EXPECT_EQ(body["result"]["isError"], false) << *r;
      EXPECT_EQ(echo["path"], e.path) << *r;
      EXPECT_EQ(echo["body"], e.body) << *r;
    }
    const std::optional<std::string> last = clients[c]->read_response();
    ASSERT_TRUE(last);
    const Json body = body_of(*last);
    EXPECT_EQ(body["id"], "last") << "an answer beyond the calls': " << *last;
    EXPECT_TRUE(body["result"]["tools"].is_array()) << *last;
  }
  EXPECT_EQ(standin.http_requests(), kClients * kCalls) << "each call reached the application once";
}

// Every worker holds a call to an application that never answers; one client walks away. Its
// call is given up at once: the application sees that call's connection close (and only that
// one), and the next call gets the freed worker long before the calls' time limit.
TEST(McpHttpLoad, AClientLeavingMidCallFreesItsWorkerAndItsApplicationConnectionAtOnce) {
  for (const Revision revision : {Revision::handshake, Revision::stateless}) {
    SCOPED_TRACE(name_of(revision));
    qvtest::Standin held({"--hold"});
    HttpChild server({"--port", held.port_text(), "--timeout", "600"});
    const std::optional<Speaker> speaker = begin(server, revision);
    ASSERT_TRUE(speaker) << server.stderr_text();
    const auto arguments = [](int n) { return Json{{"envId", "held-" + std::to_string(n)}}; };
    const auto held_line = [&](int n) { return arguments(n).dump() + " -> held"; };
    const auto left_line = [&](int n) { return arguments(n).dump() + " -> the client left"; };

    std::vector<std::unique_ptr<Raw>> clients;
    for (int n = 1; n <= static_cast<int>(qv::mcp::kWorkerCount); ++n) {
      clients.push_back(std::make_unique<Raw>(server.port()));
      ASSERT_TRUE(clients.back()->send(speaker->call(server, n, "env_status", arguments(n))));
    }
    ASSERT_TRUE(eventually([&] { return occurrences(held.log(), " -> held") == int(qv::mcp::kWorkerCount); }))
        << held.log();

    clients[1]->close();
    ASSERT_TRUE(eventually([&] { return held.log().find(left_line(2)) != std::string::npos; }))
        << "the application's connection of the call given up stays open: " << held.log();

    Raw next(server.port());
    ASSERT_TRUE(next.send(speaker->call(server, 99, "env_status", arguments(99))));
    EXPECT_TRUE(eventually([&] { return held.log().find(held_line(99)) != std::string::npos; }))
        << "no worker was freed: " << held.log();
    EXPECT_EQ(occurrences(held.log(), " -> the client left"), 1) << "only the call given up ends: " << held.log();
  }
}

// Whether the peer has closed the connection (or reset it); nothing is taken from it.
bool peer_closed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// A connected loopback socket, with a receive buffer this small when `receive_buffer` is given
// (set before connecting, so the window offered to the server stays small).
int connect_to(unsigned short port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A head that trickles in, a byte each time another client has been answered, is cut off once
// its deadline from the connection's start has passed, however steadily its bytes come; the
// other clients are answered throughout. The limit is short here; the product's is 10 s.
TEST(McpHttpLoad, AHeadTrickledInIsCutOffAtItsLimitWhileOthersAreServed) {
  Fd null{::open("/dev/null", O_WRONLY)};
  ASSERT_GE(null.fd, 0);
  const qv::World world{
      [](const char*) -> std::optional<std::string_view> { return std::nullopt; }, {}, -1, -1, null.fd};
  qv::mcp_http::HttpEndpoint endpoint;
  endpoint.no_token = true;
  qv::mcp_http::Limits limits;
  limits.head_deadline = 300ms;
  qv::mcp::ServerSettings settings;
  settings.given.resize(qv::global_options().size());  // no option given
  auto started = qv::mcp_http::HttpServer::start(world, settings, endpoint, limits);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<qv::mcp_http::HttpServer>>(started));
  const auto& server = *std::get<std::unique_ptr<qv::mcp_http::HttpServer>>(started);
  const unsigned short port = server.port();

  const std::string list = Speaker{Revision::stateless, {}}.body(1, "tools/list");
  const std::string list_headers =
      "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/list\r\n"
      "Accept: application/json, text/event-stream\r\n";
  Raw other(port);
  // Never a whole head: the header line has no end, and stays under the head's size limit.
  const std::string head =
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: " + std::string(32u << 10, 'a');
  Fd slow{connect_to(port)};
  ASSERT_GE(slow.fd, 0);
  int answered = 0;
  std::size_t sent = 0;
  while (sent < head.size() && !peer_closed(slow.fd)) {
    if (::send(slow.fd, head.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
    ++sent;
    ASSERT_TRUE(other.send(request("POST", "/mcp", port, list, list_headers, "")));
    const std::optional<std::string> r = other.read_response();
    ASSERT_TRUE(r);
    ASSERT_EQ(status_of(*r), 200u) << *r;
    ++answered;
  }
  ASSERT_TRUE(eventually([&] { return peer_closed(slow.fd); }, 10s))
      << "the head was still read after " << sent << " bytes";
  EXPECT_LT(sent, head.size());
  char c;
  EXPECT_LE(::recv(slow.fd, &c, 1, MSG_DONTWAIT), 0) << "it is closed without an answer";
  EXPECT_EQ(server.stats().head_timeouts, 1u);
  EXPECT_GT(answered, 1) << "others were served while it trickled";
  ASSERT_TRUE(other.send(request("POST", "/mcp", port, list, list_headers, "")));
  const std::optional<std::string> after = other.read_response();
  ASSERT_TRUE(after);
  EXPECT_EQ(status_of(*after), 200u);
}

// Clients that ask for a large answer and never read it, one per worker, their receive buffers
// small: the answer (twice the socket buffers the system allows) waits in the server's
// connection, not in a worker, so the next call runs at once instead of after the calls' time
// limit (set far beyond the test's own wait). Both revisions answer through the same path.
TEST(McpHttpLoad, AClientThatNeverReadsHoldsNoWorker) {
  constexpr std::size_t kAnswerBytes = 4u << 20;
  qvtest::Standin big({"--json-body-size", std::to_string(kAnswerBytes)});
  HttpChild server({"--port", big.port_text(), "--timeout", "600", "--max-result-chars", "100000000"});
  const std::optional<Speaker> speaker = begin(server, Revision::handshake);
  ASSERT_TRUE(speaker) << server.stderr_text();
  std::vector<Fd> never_read(qv::mcp::kWorkerCount);
  for (std::size_t n = 0; n < never_read.size(); ++n) {
    never_read[n].fd = connect_to(server.port(), 4096);
    ASSERT_GE(never_read[n].fd, 0);
    const std::string bytes = speaker->call(server, int(n) + 1, "env_list", Json::object());
    ASSERT_EQ(::send(never_read[n].fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // The first bytes of each answer have come: every call has left its worker, its answer unread.
  for (const Fd& f : never_read) {
    ASSERT_TRUE(eventually(
        [&] {
          pollfd p{f.fd, POLLIN, 0};
          return ::poll(&p, 1, 0) == 1;
        },
        60s))
        << big.log();
  }

  Raw reader(server.port());
  ASSERT_TRUE(reader.send(speaker->call(server, 99, "env_list", Json::object())));
  const std::optional<std::string> r = reader.read_response();
  ASSERT_TRUE(r) << "no worker was free";
  const Json body = body_of(*r);
  EXPECT_EQ(body["id"], 99);
  EXPECT_EQ(body["result"]["isError"], false);
  EXPECT_GT(r->size(), 2 * kAnswerBytes) << "the whole answer";
}

}  // namespace
}  // namespace mcphttptest::http_load_test
