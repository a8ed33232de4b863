#pragma once
// The built qv-mcp serving Streamable HTTP on a free loopback port, as a script would start it:
// the port and the token read from its first lines on stderr.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp_http/raw_client.hpp"
#include "support/live_process.hpp"

namespace mcphttptest {

using Json = nlohmann::json;

class HttpChild : public qvtest::LiveProcess {
 public:
  // `args` follow "--http 127.0.0.1:0". Fails the test when no serving line comes.
  explicit HttpChild(std::vector<std::string> args = {}, qvtest::Env env = {});

  unsigned short port() const { return port_; }
  const std::string& token() const { return token_; }  // empty when none was shown

  // One POST to /mcp with the token, the body, and these extra header lines; the answer whole
  // (a stream is read to its end).
  std::optional<std::string> post(const std::string& body, const std::string& headers = "");
  // The same request's bytes, for a test that reads the answer itself.
  std::string post_bytes(const std::string& body, const std::string& headers = "") const;

 private:
  unsigned short port_ = 0;
  std::string token_;
};

// The JSON of an answer's body: its one JSON body, or the last event of its stream.
Json body_of(const std::string& response);
// The data of every event of a stream, in order.
std::vector<Json> events_of(const std::string& response);

}  // namespace mcphttptest
