#pragma once
// The built qv-mcp as a child process with its three standard streams on pipes: lines in,
// response lines out (each read with a time limit), the trace collected from stderr.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol_cases.hpp"
#include "support/live_process.hpp"

namespace mcptest {

using namespace std::chrono_literals;

class McpChild : public qvtest::LiveProcess {
 public:
  explicit McpChild(std::vector<std::string> args = {}, qvtest::Env env = {});

  void send(const std::string& line);  // the line feed is added
  void send(const Json& message) { send(message.dump()); }

  // The next line on stdout as JSON, or nothing when none came within the limit or stdout ended.
  std::optional<Json> read_message(std::chrono::milliseconds limit = 10s);

  // Closes stdin, reads stdout to its end and waits for the exit: the remaining lines.
  std::vector<std::string> finish(std::chrono::milliseconds limit = 20s);
  int exit_status() const { return exit_status_; }

 private:
  int exit_status_ = -1;
};

// Runs qv-mcp on the given input lines to their end: every output line as JSON (a line that is
// not JSON fails the test), plus the exit status and stderr.
struct Transcript : Replies {
  int exit_status = -1;
  std::string err;
};
Transcript run_lines(const std::vector<std::string>& lines, std::vector<std::string> args = {}, qvtest::Env env = {});

}  // namespace mcptest
