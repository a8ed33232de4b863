#include "protocol_cases.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mcptest {

namespace {

const char* const kStateless = "2026-07-28";

// The version is a parameter so that a request can also name one the server must refuse.
Json stateless_meta(const std::string& version = kStateless) {
  return {{"io.modelcontextprotocol/protocolVersion", version},
          {"io.modelcontextprotocol/clientInfo", {{"name", "ExampleClient"}, {"version", "1.0.0"}}},
          {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
}

// A stateless request's `_meta`, with or without the client's capabilities.
Json meta(bool with_capabilities, Json capabilities = Json::object()) {
  Json m = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
            {"io.modelcontextprotocol/clientInfo", {{"name", "t"}, {"version", "1"}}}};
  // Without capabilities the member is absent, not null. The value may be any JSON, so a case can
  // also send a string where an object is required.
  if (with_capabilities) m["io.modelcontextprotocol/clientCapabilities"] = std::move(capabilities);
  return m;
}

// The version is JSON rather than a string so that a case can ask for the number 42.
Json initialize(int id, const Json& version, Json capabilities = Json::object()) {
  return request(id, "initialize",
                 {{"protocolVersion", version},
                  {"capabilities", std::move(capabilities)},
                  {"clientInfo", {{"name", "t"}, {"version", "1"}}}});
}

const char* const kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

// Each line alone answers with one error; the server goes on to the next (a ping answers last).
ProtocolCase bad_input() {
  // The id is the one expected in the error reply. It is null where the line cannot be parsed, is
  // not a single request object, or carries an id that is neither a string nor a number.
  struct Case {
    const char* what;
    std::string line;
    int code;
    Json id;
  };
  // Static, because the check runs after this function has returned; a lambda can use a static
  // local without capturing it.
  static const std::vector<Case> cases = {
      {"not JSON", R"({"jsonrpc":"2.0","id":1,)", -32700, nullptr},
      {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"p\xff\"}", -32700, nullptr},
      {"a batch array", R"([{"jsonrpc":"2.0","id":3,"method":"ping"}])", -32600, nullptr},
      {"a bare number", "42", -32600, nullptr},
      {"no jsonrpc member", R"({"id":5,"method":"ping"})", -32600, 5},
      {"jsonrpc 1.0", R"({"jsonrpc":"1.0","id":6,"method":"ping"})", -32600, 6},
      {"method not a string", R"({"jsonrpc":"2.0","id":7,"method":7})", -32600, 7},
      {"id an object", R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", -32600, nullptr},
      {"no method", R"({"jsonrpc":"2.0","id":9})", -32600, 9},
      {"unknown method before initialize", R"({"jsonrpc":"2.0","id":10,"method":"resources/list"})", -32601, 10},
      {"params an array", R"({"jsonrpc":"2.0","id":11,"method":"tools/list","params":[]})", -32602, 11},
      {"unknown tool", R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"nope"}})", -32602, 12},
      {"a tool without its name", R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{}})", -32602, 13},
      {"arguments an array",
       R"({"jsonrpc":"2.0","id":14,"method":"tools/call","params":{"name":"env_list","arguments":[1]}})", -32602, 14},
      {"arguments a string",
       R"({"jsonrpc":"2.0","id":"s15","method":"tools/call","params":{"name":"env_list","arguments":"{}"}})", -32602,
       "s15"},
      {"login is no tool", R"({"jsonrpc":"2.0","id":16,"method":"tools/call","params":{"name":"login"}})", -32602, 16},
      {"a destroying tool by default",
       R"({"jsonrpc":"2.0","id":17,"method":"tools/call","params":{"name":"env_delete","arguments":{}}})", -32602, 17},
      {"a refused command", R"({"jsonrpc":"2.0","id":18,"method":"tools/call","params":{"name":"cloudphone_upload"}})",
       -32602, 18},
  };
  ProtocolCase c{.name = "bad input gets its error code at once and the server goes on"};
  for (const Case& bad : cases) c.messages.push_back(bad.line);
  // The ping shows that the server still answers after all the refused lines. Its reply is the one
  // extra message the check counts.
  c.messages.push_back(request(99, "ping").dump());
  c.check = [](const Replies& t) {
    // Stops the check here if a reply is missing, since the loop below indexes the messages by
    // case number.
    ASSERT_EQ(t.messages.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].what);
      const Json& m = t.messages[i];  // errors found on the reader's thread come back in order
      EXPECT_EQ(m["jsonrpc"], "2.0");
      EXPECT_EQ(m["id"], cases[i].id);
      // An assertion, not an expectation: the lines after it index into the error, and a const
      // Json must not be indexed by a member it lacks.
      ASSERT_TRUE(m.contains("error")) << m;
      EXPECT_EQ(m["error"]["code"], cases[i].code) << m;
      EXPECT_TRUE(m["error"]["message"].is_string());
    }
    EXPECT_EQ(t.messages.back()["result"], Json::object());
  };
  return c;
}

// `initialize` settles on the client's version, or the newest for one it does not know.
ProtocolCase initialize_settles(const Json& asked, const std::string& answered) {
  // The dump keeps the quotes of a string, so the name tells the text "2025-11-25" from the number
  // 42.
  ProtocolCase c{.name = "initialize asking " + asked.dump()};
  c.messages = {initialize(1, asked).dump(), kInitialized, request(2, "ping").dump(), request(3, "tools/list").dump()};
  // The answer is captured by value because the parameter is a reference that may be gone when the
  // check runs.
  c.check = [answered](const Replies& t) {
    ASSERT_EQ(t.messages.size(), 3u);  // the notification is not answered
    const Json& init = t.messages[0]["result"];
    EXPECT_EQ(init["protocolVersion"], answered);
    EXPECT_EQ(init["serverInfo"]["name"], "qv-mcp");
    EXPECT_TRUE(init["capabilities"].contains("tools"));
    EXPECT_EQ(t.messages[1]["result"], Json::object());
    // Legacy results carry none of the stateless revision's members.
    EXPECT_FALSE(t.messages[2]["result"].contains("resultType"));
    // Reached with a plain tools/list, so it also shows that a handshake client needs no `_meta`
    // on its requests.
    EXPECT_GT(t.messages[2]["result"]["tools"].size(), 0u);
  };
  return c;
}

ProtocolCase stateless_messages() {
  ProtocolCase c{.name = "the stateless revision's messages", .application = true, .application_requests = 1};
  c.messages = {
      // The discovery request as the protocol's own documents write it.
      Json{{"jsonrpc", "2.0"},
           {"id", "discover-1"},
           {"method", "server/discover"},
           {"params", {{"_meta", stateless_meta()}}}}
          .dump(),
      request(2, "tools/list", {{"_meta", stateless_meta()}}).dump(),
      request(3, "tools/call", {{"_meta", stateless_meta()}, {"name", "env_status"}, {"arguments", {{"envId", "7"}}}})
          .dump(),
      request(4, "tools/list", {{"_meta", stateless_meta("1900-01-01")}}).dump(),
      request(5, "tools/call", {{"_meta", stateless_meta("2025-11-25")}, {"name", "status"}}).dump(),
  };
  // The refused version's call never reaches the application: one request in all.
  c.check = [](const Replies& t) {
    ASSERT_EQ(t.messages.size(), 5u);

    // This id is a string while the others are numbers; response compares JSON values, so both
    // kinds are found.
    const Json* discover = t.response("discover-1");
    ASSERT_NE(discover, nullptr);
    const Json& d = (*discover)["result"];
    EXPECT_EQ(d["resultType"], "complete");
    // Discovery lists the stateless version alone, although initialize accepts several older ones.
    EXPECT_EQ(d["supportedVersions"], Json::array({kStateless}));
    EXPECT_TRUE(d["capabilities"].contains("tools"));
    EXPECT_EQ(d["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "qv-mcp");
    EXPECT_TRUE(d["ttlMs"].is_number_unsigned());
    EXPECT_TRUE(d["cacheScope"] == "private" || d["cacheScope"] == "public");

    const Json& list = (*t.response(2))["result"];
    EXPECT_EQ(list["resultType"], "complete");
    EXPECT_GT(list["tools"].size(), 0u);
    EXPECT_TRUE(list.contains("ttlMs"));
    EXPECT_TRUE(list.contains("cacheScope"));

    const Json& call = (*t.response(3))["result"];
    EXPECT_EQ(call["resultType"], "complete");
    EXPECT_EQ(call["isError"], false);
    EXPECT_EQ(call["structuredContent"]["path"], "/api/env/status");
    // The body is the call's arguments as compact JSON, which shows that they arrived unchanged
    // and that `_meta` was not passed along.
    EXPECT_EQ(call["structuredContent"]["body"], R"({"envId":"7"})");
    EXPECT_EQ(call["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "qv-mcp");

    // Two kinds of refusal: 1900-01-01 is unknown altogether, while 2025-11-25 is good for
    // initialize but not for a stateless request. Both get the same code, with the supported
    // versions and the one asked for.
    for (const auto& [id, asked] : {std::pair{4, "1900-01-01"}, std::pair{5, "2025-11-25"}}) {
      const Json& e = (*t.response(id))["error"];
      EXPECT_EQ(e["code"], -32022) << e;
      EXPECT_EQ(e["data"]["supported"], Json::array({kStateless}));
      EXPECT_EQ(e["data"]["requested"], asked);
    }
  };
  return c;
}

// The stateless revision's required `_meta` members, and the methods it dropped. A malformed call
// reaches no application.
ProtocolCase stateless_rules() {
  struct Case {
    const char* what;
    // Kept as JSON until it is sent, so that the check can take the expected id from the message
    // itself.
    Json line;
    int code;  // 0: a result
  };
  static const std::vector<Case> cases = {
      {"tools/list without capabilities", request(1, "tools/list", {{"_meta", meta(false)}}), -32602},
      {"tools/call without capabilities",
       request(2, "tools/call", {{"_meta", meta(false)}, {"name", "env_status"}, {"arguments", {{"envId", "1"}}}}),
       -32602},
      {"discovery with capabilities not an object", request(3, "server/discover", {{"_meta", meta(true, "all")}}),
       -32602},
      {"ping is gone from the stateless revision", request(4, "ping", {{"_meta", meta(true)}}), -32601},
      {"ping of the handshake revisions", request(5, "ping"), 0},
      {"tools/list with everything", request(6, "tools/list", {{"_meta", meta(true)}}), 0},
  };
  // The count of 0 proves that the env_status call without capabilities is refused before anything
  // goes to the application.
  ProtocolCase c{.name = "the stateless revision's required members and removed methods",
                 .application = true,
                 .application_requests = 0};
  for (const Case& one : cases) c.messages.push_back(one.line.dump());
  c.check = [](const Replies& t) {
    ASSERT_EQ(t.messages.size(), cases.size());
    for (const Case& one : cases) {
      SCOPED_TRACE(one.what);
      // Found by id, so this case does not depend on the order in which the replies arrive.
      const Json* m = t.response(one.line["id"]);
      ASSERT_NE(m, nullptr);
      // Code 0 stands for success, where just the presence of a result matters. The two pings show
      // the difference: with `_meta` the method is unknown, without it the ping is answered.
      if (one.code == 0) {
        EXPECT_TRUE(m->contains("result")) << *m;
      } else {
        EXPECT_EQ((*m)["error"]["code"], one.code) << *m;
      }
    }
  };
  return c;
}

// A handshake client that can show forms confirms one destructive call and declines another:
// the question goes out before the call's reply, and only the yes reaches the application.
ProtocolCase confirmed_and_declined() {
  const Json form = {{"elicitation", {{"form", Json::object()}}}};
  // An answer is a JSON-RPC response from the client, so it has a result and no method, and its id
  // is the one the server gave its question.
  const auto answer = [](const char* question, Json result) {
    return Json{{"jsonrpc", "2.0"}, {"id", question}, {"result", std::move(result)}}.dump();
  };
  // Two deletions are asked for and one is confirmed, so exactly one request must arrive.
  ProtocolCase c{.name = "a destructive call confirmed, another declined",
                 .args = {"--confirm-destructive"},
                 .application = true,
                 .application_requests = 1};
  // The questions are numbered from the first: each answer names its question before it is read.
  c.messages = {
      initialize(1, "2025-11-25", form).dump(),
      kInitialized,
      call(2, "env_delete", {{"envIds", {"E1", "E2"}}}).dump(),
      answer("qv-confirm-1", {{"action", "accept"}, {"content", {{"confirm", true}}}}),
      call(3, "env_delete", {{"envIds", {"E3"}}}).dump(),
      answer("qv-confirm-2", {{"action", "decline"}}),
  };
  c.check = [](const Replies& t) {
    ASSERT_EQ(t.messages.size(), 5u);  // initialize, two questions, two results
    std::vector<std::string> order;
    // Reduces each message to a label: the method for the server's own requests, else the id. Both
    // are dumped JSON, so a method keeps its quotes and the reply to call 2 is a plain 2.
    for (const Json& m : t.messages) order.push_back(m.contains("method") ? m["method"].dump() : m["id"].dump());
    // Gives the position of the first message with this label, or 5, the number of messages, when
    // there is none. A missing question therefore fails the comparison below.
    const auto at = [&](const std::string& what) {
      return std::find(order.begin(), order.end(), what) - order.begin();
    };
    // response compares ids alone, so it finds a request sent by the server as well as a reply.
    const Json* question = t.response("qv-confirm-1");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ((*question)["method"], "elicitation/create");
    EXPECT_EQ((*question)["params"]["mode"], "form");
    EXPECT_LT(at("\"elicitation/create\""), at("2"));  // asked before the reply

    const Json& yes = (*t.response(2))["result"];
    EXPECT_EQ(yes["isError"], false) << yes;
    EXPECT_EQ(yes["structuredContent"]["path"], "/api/env/removeToRecycleBin/batch") << yes;
    EXPECT_EQ(yes["structuredContent"]["body"], R"({"envIds":["E1","E2"]})");
    const Json& no = (*t.response(3))["result"];
    // Declining is reported as a tool result with isError set, not as a JSON-RPC error, and its
    // text must say that nothing was sent.
    EXPECT_EQ(no["isError"], true) << no;
    EXPECT_NE(no["content"][0]["text"].get<std::string>().find("Nothing was sent"), std::string::npos) << no;
  };
  return c;
}

// A call cancelled while its question waits: the question is withdrawn, and the call gets no reply.
ProtocolCase cancelled_while_asking() {
  ProtocolCase c{.name = "a destructive call cancelled while its question waits",
                 .args = {"--confirm-destructive"},
                 .application = true,
                 .application_requests = 0};
  // Here the client declares elicitation as an empty object, without naming form, and must still
  // be asked.
  c.messages = {
      initialize(1, "2025-11-25", {{"elicitation", Json::object()}}).dump(),
      kInitialized,
      call(2, "env_delete", {{"envIds", {"E1"}}}).dump(),
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})",
  };
  c.check = [](const Replies& t) {
    // The positions are fixed: the question can only follow the handshake, and its withdrawal can
    // only follow the question.
    ASSERT_EQ(t.messages.size(), 3u);  // initialize, the question, its withdrawal
    EXPECT_EQ(t.messages[1]["method"], "elicitation/create");
    EXPECT_EQ(t.messages[2]["method"], "notifications/cancelled");
    // The withdrawal names the server's own question, not the client's call 2, since it is the
    // question that the client has open.
    EXPECT_EQ(t.messages[2]["params"]["requestId"], t.messages[1]["id"]);
    // The withdrawal carries its requestId inside params and has no id of its own, so it cannot be
    // mistaken for a reply here.
    EXPECT_EQ(t.response(2), nullptr);
  };
  return c;
}

}  // namespace

Json request(int id, const std::string& method, Json params) {
  // params is present in each request built here, as {} when the caller gives none.
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json call(int id, const std::string& tool, Json arguments) {
  return request(id, "tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
}

// Returns the first match as a pointer into messages, so it is good only while this object lives
// and the vector is unchanged. Notifications have no id and are passed over.
const Json* Replies::response(const Json& id) const {
  for (const Json& m : messages) {
    if (m.contains("id") && m["id"] == id) return &m;
  }
  return nullptr;
}

const std::vector<ProtocolCase>& protocol_cases() {
  // Built on the first call and kept for the rest of the run, so callers may hold the reference
  // and its cases.
  static const std::vector<ProtocolCase> cases = [] {
    std::vector<ProtocolCase> out = {bad_input()};
    // Pairs of the version asked for and the one expected back. The four known versions are
    // echoed; the unknown 1999-01-01 and the non-string 42 both settle on 2025-11-25.
    const std::vector<std::pair<Json, std::string>> versions = {
        {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"},
        {"2024-11-05", "2024-11-05"}, {"1999-01-01", "2025-11-25"}, {42, "2025-11-25"},
    };
    for (const auto& [asked, answered] : versions) out.push_back(initialize_settles(asked, answered));
    out.push_back(stateless_messages());
    out.push_back(stateless_rules());
    out.push_back(confirmed_and_declined());
    out.push_back(cancelled_while_asking());
    return out;
  }();
  return cases;
}

CaseServer case_server(const ProtocolCase& c) {
  CaseServer server;
  server.args = c.args;
  if (c.application) {
    // Started before the arguments are completed, because its port goes into them. The returned
    // struct owns it, so the caller must keep that struct until the replay is over and the
    // requests are counted.
    server.standin = std::make_unique<qvtest::Standin>();
    server.args.insert(server.args.end(), {"--port", server.standin->port_text()});
  }
  return server;
}

}  // namespace mcptest
