#pragma once
// The protocol's cases, replayed by every transport: the server's options, the messages a client
// sends, and what the replies must be. A replay sends the messages in order, each once the one
// before it has been handed to the server but without waiting for its reply (a later message may
// answer a question an earlier one makes), then collects every message the server sent until all
// are answered, and hands them to the case's check.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/standin.hpp"

namespace mcptest {

using Json = nlohmann::json;

// What came back, in the order it came: replies, and any request or notification of the server's.
struct Replies {
  std::vector<Json> messages;
  // The response with this id, or null.
  const Json* response(const Json& id) const;
};

struct ProtocolCase {
  std::string name;
  std::vector<std::string> args;  // the server's options
  // The calls reach an application: the replay starts a stand-in and adds its --port.
  bool application = false;
  std::vector<std::string> messages;
  std::function<void(const Replies&)> check;
  // How many requests reached the application by the end; -1: not counted.
  int application_requests = -1;
};

const std::vector<ProtocolCase>& protocol_cases();

// A case's server arguments, with the stand-in it talks to when it needs the application.
struct CaseServer {
  std::unique_ptr<qvtest::Standin> standin;  // none when the case needs no application
  std::vector<std::string> args;
};
CaseServer case_server(const ProtocolCase& c);

// A request line of JSON-RPC.
Json request(int id, const std::string& method, Json params = Json::object());
// A tools/call request of `tool` with these arguments.
Json call(int id, const std::string& tool, Json arguments = Json::object());

}  // namespace mcptest
