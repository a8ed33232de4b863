#pragma once
// The built qv-mcp as a child process with its three standard streams on pipes: lines in,
// response lines out (each read with a time limit), the trace collected from stderr.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include "support/process.hpp"

namespace mcptest {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class McpChild {
 public:
  explicit McpChild(std::vector<std::string> args = {}, qvtest::Env env = {});
  ~McpChild();
  McpChild(const McpChild&) = delete;
  McpChild& operator=(const McpChild&) = delete;

  void send(const std::string& line);  // the line feed is added
  void send(const Json& message) { send(message.dump()); }
  void close_input();

  // The next line on stdout, or nothing when none came within the limit or stdout ended.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 10s);
  std::optional<Json> read_message(std::chrono::milliseconds limit = 10s);

  // Closes stdin, reads stdout to its end and waits for the exit: the remaining lines.
  std::vector<std::string> finish(std::chrono::milliseconds limit = 20s);
  int exit_status() const { return exit_status_; }
  std::string stderr_text();  // what it has written to stderr so far

  pid_t pid() const { return pid_; }

 private:
  bool fill(std::chrono::milliseconds limit);
  void drain_stderr();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buffer_;
  std::string err_text_;
  bool out_ended_ = false;
  int exit_status_ = -1;
};

// A request line of JSON-RPC.
Json request(int id, const std::string& method, Json params = Json::object());

// Runs qv-mcp on the given input lines to their end: every output line as JSON (a line that is
// not JSON fails the test), plus the exit status and stderr.
struct Transcript {
  std::vector<Json> messages;
  int exit_status = -1;
  std::string err;
  // The response with this id, or null.
  const Json* response(const Json& id) const;
};
Transcript run_lines(const std::vector<std::string>& lines, std::vector<std::string> args = {},
                     qvtest::Env env = {});

}  // namespace mcptest
