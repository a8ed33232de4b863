// The protocol's cases (mcp/protocol_cases.hpp) replayed over HTTP: each message a POST of its
// own, with what the transport adds to it (the session of the handshake revisions, the stateless
// revision's headers). The messages the server sends are collected from the answers' bodies and
// streams. Messages before the case's own `initialize` go in a session opened beforehand, since
// this transport serves no handshake message outside a session.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/protocol_cases.hpp"
#include "mcp_http/http_child.hpp"
#include "support/standin.hpp"

namespace mcphttptest::protocol_replay_http_test {
namespace {

using mcptest::ProtocolCase;
using mcptest::Replies;

const char* const kMetaVersion = "io.modelcontextprotocol/protocolVersion";

// The headers a client of this transport sends with `message`: nothing more than what the body
// says, so a case about a wrong body meets the protocol layer's answer and not the transport's.
std::string headers_for(const std::string& message, const std::string& session) {
  const Json body = Json::parse(message, nullptr, false);
  if (!body.is_object()) return "Mcp-Session-Id: " + session + "\r\n";
  const Json params = body.contains("params") && body["params"].is_object() ? body["params"] : Json::object();
  const bool has_version =
      params.contains("_meta") && params["_meta"].is_object() && params["_meta"].contains(kMetaVersion);
  const bool stateless = has_version || body.value("method", Json()) == "server/discover";
  if (!stateless) return "Mcp-Session-Id: " + session + "\r\n";
  const Json version = has_version ? params["_meta"][kMetaVersion] : Json("2026-07-28");
  std::string out = "MCP-Protocol-Version: " + (version.is_string() ? version.get<std::string>() : version.dump()) +
                    "\r\nMcp-Method: " + body["method"].get<std::string>() + "\r\n";
  if (params.contains("name") && params["name"].is_string())
    out += "Mcp-Name: " + params["name"].get<std::string>() + "\r\n";
  return out;
}

// One POST in flight: its answer read as far as its first message (all of a JSON answer).
struct Post {
  std::unique_ptr<Raw> client;
  bool streaming = false;
  std::string head;
};

std::string header_value(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

void take_json(const std::string& text, Replies& replies) {
  if (text.empty()) return;
  Json message = Json::parse(text, nullptr, false);
  EXPECT_FALSE(message.is_discarded()) << text;
  replies.messages.push_back(std::move(message));
}

void take_events(const std::string& text, Replies& replies) {
  for (const Json& event : events_of("\n" + text)) replies.messages.push_back(event);
}

TEST(McpProtocolReplayHttp, TheProtocolCasesOverHttp) {
  for (const ProtocolCase& c : mcptest::protocol_cases()) {
    SCOPED_TRACE(c.name);
    mcptest::CaseServer server_of_case = mcptest::case_server(c);
    const std::vector<std::string>& args = server_of_case.args;
    HttpChild server(args);
    const std::optional<std::string> opened = server.post(
        R"({"jsonrpc":"2.0","id":"replay-0","method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"replay","version":"1"}}})");
    ASSERT_TRUE(opened);
    std::string session = header_value(*opened, "Mcp-Session-Id");

    Replies replies;
    std::vector<Post> streams;
    for (const std::string& message : c.messages) {
      Post post{std::make_unique<Raw>(server.port())};
      ASSERT_TRUE(post.client->send(server.post_bytes(message, headers_for(message, session))));
      std::optional<std::string> head = post.client->read_until("\r\n\r\n");
      ASSERT_TRUE(head) << message;
      post.head = *head;
      if (const std::string minted = header_value(*head, "Mcp-Session-Id"); !minted.empty()) session = minted;
      if (head->find("Content-Type: text/event-stream") != std::string::npos) {
        // Handed over once its first message is out: a later message may answer it.
        const std::optional<std::string> first = post.client->read_until("\n\n");
        ASSERT_TRUE(first) << message;
        take_events(*first, replies);
        streams.push_back(std::move(post));
        continue;
      }
      std::size_t length = 0;
      if (const std::string l = header_value(*head, "Content-Length"); !l.empty()) length = std::stoul(l);
      std::string body;
      while (body.size() < length) {
        const std::optional<std::string> more = post.client->read_until(std::string(1, '}'));
        ASSERT_TRUE(more) << message;
        body += *more;
      }
      take_json(body, replies);
    }
    for (Post& post : streams) {
      std::string rest;
      ASSERT_TRUE(post.client->read_until_closed(&rest));
      take_events(rest, replies);
    }
    c.check(replies);
    if (c.application_requests >= 0) {
      EXPECT_EQ(server_of_case.standin->http_requests(), c.application_requests);
    }
  }
}

}  // namespace
}  // namespace mcphttptest::protocol_replay_http_test
