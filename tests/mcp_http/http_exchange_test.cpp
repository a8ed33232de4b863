// qv-mcp --http as a client meets it: the start lines and refusals, the handshake revisions with
// their sessions, the stateless revision's header rules, a destructive call confirmed over the
// call's own stream, and a client that walks away from its call.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_http/http_child.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace mcphttptest::http_exchange_test {
namespace {

using namespace std::chrono_literals;

// The id may be any JSON value, and params is written even when empty.
std::string rpc(const Json& id, const std::string& method, Json params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump();
}

// The capabilities decide what the server may ask of this client later: the confirmation test
// declares elicitation here, the others declare nothing.
std::string initialize(const Json& capabilities = Json::object()) {
  return rpc(1, "initialize",
             {{"protocolVersion", "2025-11-25"},
              {"capabilities", capabilities},
              {"clientInfo", {{"name", "t"}, {"version", "1"}}}});
}

// Matches the name exactly as the server spells it, and only at the start of a line. The 4 added
// to the name's length covers the leading \r\n and the ": " after it. A missing header and an
// empty one both give an empty string.
std::string header_of(const std::string& response, const std::string& name) {
  const std::size_t at = response.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return response.substr(start, response.find("\r\n", start) - start);
}

// In the stateless revision each request carries its version and capabilities itself, since no
// handshake came before it to settle them.
Json modern_meta() {
  return {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
          {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
}

TEST(McpHttpStart, TheLinesOnStderrAndTheRefusedStarts) {
  {
    HttpChild made;
    // A token the server makes is 64 lower-case hex digits, which is 256 bits.
    EXPECT_EQ(made.token().size(), 64u) << made.stderr_text();
    EXPECT_EQ(made.token().find_first_not_of("0123456789abcdef"), std::string::npos) << made.token();
    HttpChild given({}, {{"QV_MCP_TOKEN", "from-the-environment"}});
    // A token given by the environment is already known to whoever set it, so it must not be
    // repeated on stderr.
    EXPECT_EQ(given.stderr_text().find("Bearer"), std::string::npos) << given.stderr_text();
    HttpChild open({"--no-token"});
    EXPECT_NE(open.stderr_text().find("no bearer token is asked"), std::string::npos) << open.stderr_text();
  }
  // Starts that must end before anything is served. The non-loopback rows show that such an
  // address needs a token from the environment and that --no-token cannot lift this; an empty
  // token counts as a mistake, not as no token.
  const struct {
    std::vector<std::string> args;
    qvtest::Env env;
    const char* says;
  } refused[] = {
      {{"--http", "0.0.0.0:0"}, {}, "needs the bearer token set in QV_MCP_TOKEN"},
      {{"--http", "0.0.0.0:0", "--no-token"}, {{"QV_MCP_TOKEN", "t"}}, "--no-token is only for a loopback address"},
      {{"--http", "127.0.0.1:0"}, {{"QV_MCP_TOKEN", ""}}, "QV_MCP_TOKEN is set but empty"},
      {{"--http", "localhost.example:80"}, {}, "invalid value 'localhost.example:80' for '--http'"},
      {{"--http", "127.0.0.1:65536"}, {}, "invalid value"},
      {{"--no-token"}, {}, "'--no-token' is only for '--http'"},
      {{"--allowed-hosts", "a:1"}, {}, "'--allowed-hosts' is only for '--http'"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> argv = {"qv-mcp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // run_process returns only when the program has ended, so a start that was wrongly accepted
    // would not get as far as the checks below.
    const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv, c.env);
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// One session is taken through its life in order: initialize hands out the id, the table uses it,
// DELETE ends it, and the same id must then be unknown. Moving the DELETE up would turn the
// table's answers into 404s.
TEST(McpHttpHandshake, ASessionFromInitializeToDelete) {
  HttpChild server;
  const std::optional<std::string> init = server.post(initialize());
  ASSERT_TRUE(init);
  EXPECT_EQ(status_of(*init), 200u) << *init;
  const std::string session = header_of(*init, "Mcp-Session-Id");
  ASSERT_FALSE(session.empty()) << *init;
  // The id travels as a header value, so it must be visible ASCII: from 0x21 to 0x7e leaves out
  // spaces and control characters.
  for (const char c : session) EXPECT_TRUE(c >= 0x21 && c <= 0x7e) << session;
  EXPECT_EQ(body_of(*init)["result"]["protocolVersion"], "2025-11-25");
  const std::string with_session = "Mcp-Session-Id: " + session + "\r\nMCP-Protocol-Version: 2025-11-25\r\n";

  // The rows run in order on the one session, with the initialized notification first as the
  // handshake requires. HTTP status and JSON-RPC code are separate answers: an unknown method is
  // still a 200 carrying -32601, while a request that fails on its session, version or form gets a
  // 4xx as well.
  const struct {
    const char* what;
    std::string body;
    std::string headers;
    unsigned status;
    int code;  // 0: a result, or no body
  } cases[] = {
      {"initialized", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", with_session, 202, 0},
      {"tools/list", rpc(2, "tools/list"), with_session, 200, 0},
      {"an unknown method is the protocol's error", rpc(3, "resources/list"), with_session, 200, -32601},
      {"no session", rpc(4, "tools/list"), "", 400, -32600},
      {"an unknown session", rpc(5, "tools/list"), "Mcp-Session-Id: 0123\r\n", 404, -32001},
      {"an unsupported version header", rpc(6, "tools/list"),
       "Mcp-Session-Id: " + session + "\r\nMCP-Protocol-Version: 1999-01-01\r\n", 400, -32600},
      {"not JSON", R"({"jsonrpc":)", with_session, 400, -32700},
      {"a batch", "[" + rpc(7, "ping") + "]", with_session, 400, -32600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> r = server.post(c.body, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(status_of(*r), c.status) << *r;
    const Json body = body_of(*r);
    // A row with status 202 and code 0 is held to its status alone, since a notification has no
    // result to look at.
    if (c.code != 0) {
      EXPECT_EQ(body["error"]["code"], c.code) << *r;
    } else if (c.status == 200) {
      EXPECT_TRUE(body["result"].is_object()) << *r;
    }
  }
  // The session and the token are both valid, so the 405 can only be about the method.
  Raw get(server.port());
  ASSERT_TRUE(get.send(request("GET", "/mcp", server.port(), "", with_session, server.token())));
  const std::optional<std::string> got = get.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(status_of(*got), 405u) << *got;

  Raw del(server.port());
  ASSERT_TRUE(del.send(request("DELETE", "/mcp", server.port(), "", with_session, server.token())));
  const std::optional<std::string> deleted = del.read_response();
  ASSERT_TRUE(deleted);
  EXPECT_EQ(status_of(*deleted), 204u) << *deleted;
  // The id that worked above now gets the same 404 as one that never existed.
  const std::optional<std::string> after = server.post(rpc(8, "tools/list"), with_session);
  ASSERT_TRUE(after);
  EXPECT_EQ(status_of(*after), 404u) << "an ended session is gone: " << *after;
}

// No row depends on an earlier one, because nothing is remembered between requests: each must be
// complete in its headers and its body.
TEST(McpHttpStateless, HeadersMustSayWhatTheBodySays) {
  HttpChild server;
  const std::string list = rpc(1, "tools/list", {{"_meta", modern_meta()}});
  const std::string call =
      rpc(2, "tools/call", {{"_meta", modern_meta()}, {"name", "env_info"}, {"arguments", Json::object()}});
  const std::string v = "MCP-Protocol-Version: 2026-07-28\r\n";
  // The codes tell the failures apart. A header that is missing or differs from the body is
  // -32020, a body without _meta is -32602, and a version on which header and body agree but which
  // is not served is -32022. Header names may be in any case, yet values may not: TOOLS/LIST is
  // refused for tools/list.
  const struct {
    const char* what;
    std::string body;
    std::string headers;
    unsigned status;
    int code;  // 0: a result
  } cases[] = {
      {"tools/list", list, v + "Mcp-Method: tools/list\r\n", 200, 0},
      {"header names in any case, values trimmed", list, v + "mcp-method:   tools/list  \r\n", 200, 0},
      {"a call with its name", call, v + "Mcp-Method: tools/call\r\nMcp-Name: env_info\r\n", 200, 0},
      {"the name in base64", call, v + "Mcp-Method: tools/call\r\nMcp-Name: =?base64?ZW52X2luZm8=?=\r\n", 200, 0},
      {"discovery without _meta", rpc(3, "server/discover"), v + "Mcp-Method: server/discover\r\n", 200, 0},
      {"no version header", list, "Mcp-Method: tools/list\r\n", 400, -32020},
      {"another version in the header", list, "MCP-Protocol-Version: 2025-11-25\r\nMcp-Method: tools/list\r\n", 400,
       -32020},
      {"no method header", list, v, 400, -32020},
      {"a method header in another case", list, v + "Mcp-Method: TOOLS/LIST\r\n", 400, -32020},
      {"another method in the header", list, v + "Mcp-Method: prompts/list\r\n", 400, -32020},
      {"no name header", call, v + "Mcp-Method: tools/call\r\n", 400, -32020},
      {"another name", call, v + "Mcp-Method: tools/call\r\nMcp-Name: wrong_tool_name\r\n", 400, -32020},
      {"no _meta", rpc(4, "tools/list"), v + "Mcp-Method: tools/list\r\n", 400, -32602},
      {"a version not served",
       rpc(5, "tools/list",
           {{"_meta",
             {{"io.modelcontextprotocol/protocolVersion", "2099-01-01"},
              {"io.modelcontextprotocol/clientCapabilities", Json::object()}}}}),
       "MCP-Protocol-Version: 2099-01-01\r\nMcp-Method: tools/list\r\n", 400, -32022},
      {"ping is gone", rpc(6, "ping", {{"_meta", modern_meta()}}), v + "Mcp-Method: ping\r\n", 404, -32601},
      {"initialize is gone", rpc(7, "initialize", {{"_meta", modern_meta()}}), v + "Mcp-Method: initialize\r\n", 404,
       -32601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> r = server.post(c.body, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(status_of(*r), c.status) << *r;
    // This holds for the refusals too, so a client of this revision is never led to keep a
    // session.
    EXPECT_TRUE(header_of(*r, "Mcp-Session-Id").empty()) << "no session in this revision: " << *r;
    const Json body = body_of(*r);
    if (c.code != 0) {
      EXPECT_EQ(body["error"]["code"], c.code) << *r;
      // The id is read back from the body that was sent, so the rows need not repeat it. A refusal
      // over headers must still name its request.
      EXPECT_EQ(body["id"], Json::parse(c.body)["id"]) << "the request's id is kept: " << *r;
    } else {
      EXPECT_TRUE(body["result"].contains("resultType")) << *r;
    }
  }
  // Both methods belong to sessions. DELETE, which ends one with 204 in the handshake revision,
  // has nothing to end here.
  for (const char* method : {"GET", "DELETE"}) {
    Raw client(server.port());
    ASSERT_TRUE(client.send(request(method, "/mcp", server.port(), "", v, server.token())));
    const std::optional<std::string> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(status_of(*r), 405u) << method << "\n" << *r;
  }
}

// The question goes out on the call's own stream; the answer comes as a POST of its own (202),
// and the call's result then ends the stream it began.
TEST(McpHttpHandshake, ADestructiveCallConfirmedOrDeclinedOnItsStream) {
  // Each answer gets a server and an application of its own, so the request count at the end
  // starts from zero.
  for (const bool confirmed : {true, false}) {
    SCOPED_TRACE(confirmed);
    // Declared before the server, so it is destroyed after it and its port stays taken for as long
    // as the server may call it.
    qvtest::Standin standin;
    HttpChild server({"--confirm-destructive", "--port", standin.port_text()});
    // The protocol lets a server put a question only to a client that declared elicitation, so the
    // capability has to be in the handshake.
    const std::optional<std::string> init = server.post(initialize({{"elicitation", {{"form", Json::object()}}}}));
    ASSERT_TRUE(init);
    const std::string with_session =
        "Mcp-Session-Id: " + header_of(*init, "Mcp-Session-Id") + "\r\nMCP-Protocol-Version: 2025-11-25\r\n";
    // post() would not do here: it reads a stream to its end, and this one does not end until the
    // question on it has been answered.
    Raw call(server.port());
    ASSERT_TRUE(call.send(server.post_bytes(
        rpc(2, "tools/call", {{"name", "env_delete"}, {"arguments", {{"envIds", {"E1"}}}}}), with_session)));
    const std::optional<std::string> head = call.read_until("\r\n\r\n");
    ASSERT_TRUE(head);
    EXPECT_NE(head->find("Content-Type: text/event-stream"), std::string::npos) << *head;
    // Reads up to the blank line that ends one event, leaving the stream open for the result.
    const std::optional<std::string> first = call.read_until("\n\n");
    ASSERT_TRUE(first);
    // The added newline lets events_of find a data line even at the very start of the text.
    const std::vector<Json> question = events_of("\n" + *first);
    ASSERT_EQ(question.size(), 1u) << *first;
    EXPECT_EQ(question[0]["method"], "elicitation/create") << *first;

    const Json answer =
        confirmed ? Json{{"action", "accept"}, {"content", {{"confirm", true}}}} : Json{{"action", "decline"}};
    // The reply goes out on a second connection while the first still waits. The question's own id
    // is what ties it to the waiting call.
    const std::optional<std::string> answered =
        server.post(Json{{"jsonrpc", "2.0"}, {"id", question[0]["id"]}, {"result", answer}}.dump(), with_session);
    ASSERT_TRUE(answered);
    EXPECT_EQ(status_of(*answered), 202u) << *answered;

    std::string rest;
    ASSERT_TRUE(call.read_until_closed(&rest));
    const std::vector<Json> events = events_of("\n" + rest);
    // Exactly one event is left, the call's result under id 2, and then the server closes the
    // stream.
    ASSERT_EQ(events.size(), 1u) << rest;
    EXPECT_EQ(events[0]["id"], 2);
    // A declined call is a tool result marked as an error, not a JSON-RPC error, so there is a
    // result to read in both runs.
    EXPECT_EQ(events[0]["result"]["isError"], !confirmed) << rest;
    // This is the proof that matters: a declined deletion never reaches the application, and a
    // confirmed one reaches it once.
    EXPECT_EQ(standin.http_requests(), confirmed ? 1 : 0);
  }
}

// Each worker holds a call to an application that does not answer; the clients close their
// connections, which gives the calls up: their requests are stopped, so a fifth call finds a
// worker at once instead of after the application's minute.
TEST(McpHttpCancel, AClientThatLeavesFreesItsWorkerAndConnection) {
  for (const bool stateless : {false, true}) {
    SCOPED_TRACE(stateless);
    // The application holds back its answer for 60000 ms, far longer than the test means to wait.
    qvtest::Standin hung({"--delay-head-ms", "60000"});
    // QV_DEBUG turns on the request trace on stderr, which the waits below count. Without it they
    // would find nothing.
    HttpChild server({"--port", hung.port_text()}, {{"QV_DEBUG", "1"}});
    std::string headers;
    Json meta = Json::object();
    // The two revisions need different things with each call: the stateless one its method and
    // tool name in headers plus _meta in the params, the other only the session id.
    if (stateless) {
      headers = "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/call\r\nMcp-Name: env_status\r\n";
      meta = modern_meta();
    } else {
      const std::optional<std::string> init = server.post(initialize());
      ASSERT_TRUE(init);
      headers = "Mcp-Session-Id: " + header_of(*init, "Mcp-Session-Id") + "\r\n";
    }
    // Held by pointer so that all the connections can be closed together by clearing the vector.
    std::vector<std::unique_ptr<Raw>> clients;
    for (int id = 1; id <= 4; ++id) {
      clients.push_back(std::make_unique<Raw>(server.port()));
      // A different envId in each call keeps the requests distinct.
      Json params = {{"name", "env_status"}, {"arguments", {{"envId", std::to_string(id)}}}};
      if (stateless) params["_meta"] = meta;
      ASSERT_TRUE(clients.back()->send(server.post_bytes(rpc(id, "tools/call", params), headers)));
    }
    // The trace shows each request as it is sent: then all four workers wait on the application.
    ASSERT_TRUE(server.wait_for_stderr("/api/env/status", 4)) << server.stderr_text();
    // Destroying the clients closes their sockets with the answers unread, which is the only sign
    // the server gets that the calls were given up.
    clients.clear();
    Json params = {{"name", "env_status"}, {"arguments", {{"envId", "5"}}}};
    if (stateless) params["_meta"] = meta;
    Raw next(server.port());
    ASSERT_TRUE(next.send(server.post_bytes(rpc(5, "tools/call", params), headers)));
    // The count runs from the server's start, so 5 means one request beyond the four that were
    // given up. With every worker still held, the fifth call would wait in line and no such line
    // would appear.
    ASSERT_TRUE(server.wait_for_stderr("/api/env/status", 5)) << "no worker was freed: " << server.stderr_text();
    const std::string err = server.stderr_text();
    // The token is shown once at the start. With the trace on and authorized requests made, a
    // second occurrence would mean the token had leaked into the log.
    const std::size_t first = err.find(server.token());
    EXPECT_EQ(err.find(server.token(), first + 1), std::string::npos) << "the token is shown once only";
  }
}

}  // namespace
}  // namespace mcphttptest::http_exchange_test
