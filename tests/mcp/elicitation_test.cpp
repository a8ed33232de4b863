// Questions of the handshake revisions held in-process: a question whose time runs out is
// withdrawn and its call ends unrun, without anything from the client.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mcp/elicitation.hpp"
#include "qv_mcp/stdio_channel.hpp"
#include "support/descriptors.hpp"

namespace mcptest::elicitation_test {
namespace {

using qv::Json;
using namespace std::chrono_literals;

const qv::mcp::Tool& tool_named(std::string_view name) {
  for (const qv::mcp::Tool& tool : qv::mcp::all_tools()) {
    if (tool.name == name) return tool;
  }
  throw std::runtime_error("no tool " + std::string(name));
}

// The lines written to a pipe within `limit`, once `count` have come.
std::vector<Json> read_lines(int fd, std::size_t count, std::chrono::milliseconds limit) {
  std::string text;
  std::vector<Json> lines;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (lines.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n')) {
      lines.push_back(Json::parse(text.substr(0, nl)));
      text.erase(0, nl + 1);
    }
  }
  return lines;
}

TEST(PendingQuestions, AQuestionWhoseTimeRunsOutIsWithdrawnAndItsCallEndsUnrun) {
  int fds[2];
  ASSERT_EQ(qvtest::cloexec_pipe(fds), 0);
  {
    const auto out = std::make_shared<qv::mcp::StdioChannel>(fds[1]);
    qv::mcp::PendingQuestions questions(100ms);
    const qv::mcp::Tool& tool = tool_named("tag_delete");
    const auto asked_at = std::chrono::steady_clock::now();
    questions.ask({Json(41), &tool, Json{{"ids", {"T1"}}}, out}, Json{{"message", "?"}});
    const std::vector<Json> lines = read_lines(fds[0], 3, 5s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_GE(std::chrono::steady_clock::now() - asked_at, 100ms);
    EXPECT_EQ(lines[0]["method"], "elicitation/create");
    EXPECT_EQ(lines[1]["method"], "notifications/cancelled");
    EXPECT_EQ(lines[1]["params"]["requestId"], lines[0]["id"]);
    EXPECT_EQ(lines[2]["id"], 41);
    EXPECT_EQ(lines[2]["result"]["isError"], true);
    EXPECT_NE(lines[2]["result"]["content"][0]["text"].get<std::string>().find("in time"), std::string::npos);
    // The answer that comes too late finds no question.
    EXPECT_FALSE(
        questions.answer(lines[0]["id"], Json{{"result", {{"action", "accept"}, {"content", {{"confirm", true}}}}}}));
    EXPECT_FALSE(questions.withdraw(Json(41)));
  }
  close(fds[1]);
  EXPECT_TRUE(read_lines(fds[0], 1, 200ms).empty());  // nothing more on the way out
  close(fds[0]);
}

}  // namespace
}  // namespace mcptest::elicitation_test
