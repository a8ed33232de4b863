/*
 * Drives the built server as a child process, one line for each message in and out. A test either
 * talks step by step through send and read_message, or hands a whole script to run_lines, which
 * sends it all, then calls finish and parses what came back. The exit status is set in finish, so
 * it reads -1 before that.
 */
#include "mcp_child.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace mcptest {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> mcp_argv(std::vector<std::string> args) {
  args.insert(args.begin(), "qv-mcp");
  return args;
}

// The server starts with a short PATH of its own unless the test gives one.
qvtest::Env mcp_env(qvtest::Env env) {
  env.emplace("PATH", "/usr/bin:/bin");
  return env;
}

}  // namespace

McpChild::McpChild(std::vector<std::string> args, qvtest::Env env)
    : LiveProcess(QV_MCP_PATH, mcp_argv(std::move(args)), mcp_env(std::move(env)), Stderr::Collect) {}

void McpChild::send(const std::string& line) {
  if (!write(line + "\n")) throw std::runtime_error(std::string("write to qv-mcp: ") + std::strerror(errno));
}

std::optional<Json> McpChild::read_message(std::chrono::milliseconds limit) {
  const std::optional<std::string> line = read_line(limit);
  if (!line) return std::nullopt;
  try {
    return Json::parse(*line);
  } catch (const Json::exception&) {
    ADD_FAILURE() << "not a JSON line on stdout: " << *line;
    return std::nullopt;
  }
}

std::vector<std::string> McpChild::finish(std::chrono::milliseconds limit) {
  // Comes first because the end of input is what lets the server exit; with stdin open the loop
  // below would run to the limit.
  close_input();
  // One deadline covers both reading and waiting: if the output takes 15 of 20 seconds, the exit
  // gets the remaining 5.
  const auto deadline = Clock::now() + limit;
  const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
  std::vector<std::string> lines;
  while (auto line = read_line(left())) lines.push_back(std::move(*line));
  const Ended ended = wait(left());
  if (ended.exit_code >= 0) exit_status_ = ended.exit_code;
  // A death by signal is reported as a shell does it, so signal 9 gives 137.
  if (ended.term_signal != 0) exit_status_ = 128 + ended.term_signal;
  return lines;
}

Transcript run_lines(const std::vector<std::string>& lines, std::vector<std::string> args, qvtest::Env env) {
  McpChild child(std::move(args), std::move(env));
  for (const std::string& line : lines) child.send(line);
  Transcript t;
  for (const std::string& line : child.finish()) {
    try {
      t.messages.push_back(Json::parse(line));
    } catch (const Json::exception&) {
      ADD_FAILURE() << "not a JSON line on stdout: " << line;
    }
  }
  t.exit_status = child.exit_status();
  t.err = child.stderr_text();
  return t;
}

}  // namespace mcptest
