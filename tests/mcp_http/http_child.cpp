/*
 * Starts the server binary on a port the system picks, then reads the port and the bearer token
 * back from its stderr. The constructor has to succeed first, since every request built here puts
 * that port in Host and that token in Authorization. A post goes out on a connection of its own
 * and comes back as raw text, which the two parsing functions at the end turn into JSON.
 */
#include "mcp_http/http_child.hpp"

#include <gtest/gtest.h>

namespace mcphttptest {

HttpChild::HttpChild(std::vector<std::string> args, qvtest::Env env)
    : LiveProcess(
          QV_MCP_PATH,
          [&] {
            std::vector<std::string> argv = {"qv-mcp", "--http", "127.0.0.1:0"};
            argv.insert(argv.end(), args.begin(), args.end());
            return argv;
          }(),
          env, Stderr::Collect) {
  // The awaited text ends in a newline, so the port in front of it has been written whole before
  // it is parsed.
  if (!wait_for_stderr("/mcp\n")) {
    ADD_FAILURE() << "no serving line: " << stderr_text();
    return;
  }
  const std::string err = stderr_text();
  const std::string prefix = "qv-mcp: serving MCP at http://127.0.0.1:";
  EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
  // std::stoi stops at the slash after the digits: "8931/mcp" gives 8931.
  port_ = static_cast<unsigned short>(std::stoi(err.substr(prefix.size())));
  const bool made_here =
      env.find("QV_MCP_TOKEN") == env.end() && std::find(args.begin(), args.end(), "--no-token") == args.end();
  if (made_here && wait_for_stderr("Bearer ")) {
    const std::string lines = stderr_text();
    const std::size_t at = lines.find("Bearer ") + 7;
    token_ = lines.substr(at, lines.find('\n', at) - at);
  } else if (const auto given = env.find("QV_MCP_TOKEN"); given != env.end()) {
    token_ = given->second;
  }
}

std::string HttpChild::post_bytes(const std::string& body, const std::string& headers) const {
  std::string r = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  if (!token_.empty()) r += "Authorization: Bearer " + token_ + "\r\n";
  // These lines go in as they are, so each must end with its own \r\n.
  r += headers;
  r += "Content-Type: application/json\r\nAccept: application/json, text/event-stream\r\nContent-Length: " +
       std::to_string(body.size()) + "\r\n\r\n" + body;
  return r;
}

std::optional<std::string> HttpChild::post(const std::string& body, const std::string& headers) {
  Raw client(port_);
  if (!client.send(post_bytes(body, headers))) return std::nullopt;
  std::optional<std::string> response = client.read_response();
  // A stream has no length to stop at; its end is the server closing the connection.
  if (response && response->find("text/event-stream") != std::string::npos) {
    std::string rest;
    if (!client.read_until_closed(&rest)) return std::nullopt;
    *response += rest;
  }
  return response;
}

std::vector<Json> events_of(const std::string& response) {
  std::vector<Json> out;
  // The leading newline keeps the match to line starts. Each data line is parsed by itself, and
  // bad JSON becomes a discarded value instead of an exception.
  for (std::size_t at = response.find("\ndata: "); at != std::string::npos; at = response.find("\ndata: ", at + 1)) {
    const std::size_t start = at + 7;
    out.push_back(Json::parse(response.substr(start, response.find('\n', start) - start), nullptr, false));
  }
  return out;
}

Json body_of(const std::string& response) {
  if (response.find("text/event-stream") != std::string::npos) {
    const std::vector<Json> events = events_of(response);
    return events.empty() ? Json() : events.back();
  }
  const std::size_t at = response.find("\r\n\r\n");
  // An answer without a body, such as a 202, gives a null value.
  if (at == std::string::npos || at + 4 == response.size()) return Json();
  return Json::parse(response.substr(at + 4), nullptr, false);
}

}  // namespace mcphttptest
