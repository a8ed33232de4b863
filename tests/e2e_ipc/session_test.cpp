// Many operations through one in-process session give, each, what a one-shot run of the same
// words gives, and the IPC socket is asked once for all of them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"
#include "e2e_ipc/ipc_fixture.hpp"
#include "engine/session.hpp"
#include "qv_cli/failure_words.hpp"
#include "qv_cli/report.hpp"
#include "support/in_process_run.hpp"

namespace qvtest::session_test {
namespace {

using Words = std::vector<std::string>;

// What a report of an outcome writes, read back from two temporary files.
struct Printed {
  std::string out;
  std::string err;
  int exit_status = -1;
};

std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

Printed print(const qv::Outcome& outcome) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Printed printed;
  printed.exit_status = qv::report(outcome, qv::OutputSink{::fileno(out), ::fileno(err)});
  printed.out = read_all(out);
  printed.err = read_all(err);
  std::fclose(out);
  std::fclose(err);
  return printed;
}

// A hundred different operations: every command of the table bare (answers, rule errors,
// refusals), then with a body of its own, then words the parser stops at.
std::vector<Words> operations() {
  std::vector<Words> all;
  std::vector<Words> commands;
  for (const qv::CommandSpec& top : qv::command_tree().subcommands) {
    if (top.subcommands.empty()) {
      commands.push_back({std::string(top.name)});
      continue;
    }
    for (const qv::CommandSpec& sub : top.subcommands)
      commands.push_back({std::string(top.name), std::string(sub.name)});
  }
  all = commands;
  for (std::size_t i = 0; all.size() < 92; ++i) {
    Words words = commands[i % commands.size()];
    words.insert(words.end(),
                 {"--json-data", R"({"id":)" + std::to_string(i) + R"(,"envId":"e)" + std::to_string(i) + "\"}"});
    all.push_back(words);
  }
  const std::vector<Words> stopped = {
      {"env"},
      {"env", "start", "--no-such-flag", "1"},
      {"env", "sart"},
      {"--version"},
      {"tag", "list", "--help"},
      {"--dry-run", "env", "start", "--env-id", "7"},
      {"--fail", "env", "status", "--env-id", "3"},
      {"env", "list", "--page-size", "x"},
  };
  all.insert(all.end(), stopped.begin(), stopped.end());
  return all;
}

class SessionTest : public IpcSocketTest {};

TEST_F(SessionTest, HundredOperationsMatchOneShotRunsAndAskThePortOnce) {
  Standin standin({}, {}, socket_);
  const std::map<std::string, std::string> env = {{"QV_IPC_SOCKET", socket_}, {"QV_API_KEY", "k-123"}};
  const qv::World world = world_of(env);
  qv::Session session(world, qv::DebugTrace{});

  const std::vector<Words> all = operations();
  ASSERT_EQ(all.size(), 100u);
  std::vector<Printed> in_process;
  for (const Words& words : all) {
    const std::vector<std::string_view> views(words.begin(), words.end());
    in_process.push_back(print(session.perform(views)));
  }
  EXPECT_EQ(standin.ipc_requests(), 1);

  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string shown;
    for (const std::string& word : all[i]) shown += word + " ";
    SCOPED_TRACE(shown);
    const ProcessResult one_shot = run_cli(all[i], {{"QV_API_KEY", "k-123"}});
    ASSERT_TRUE(one_shot.exited()) << one_shot.describe();
    EXPECT_EQ(in_process[i].exit_status, one_shot.exit_code);
    EXPECT_EQ(in_process[i].out, one_shot.out);
    EXPECT_EQ(in_process[i].err, one_shot.err);
  }
}

// Operations on several threads at once through one session: each gets its own outcome, and the
// port is still looked for once.
TEST_F(SessionTest, ConcurrentOperationsKeepTheirOwnOutcomes) {
  Standin standin({}, {}, socket_);
  const std::map<std::string, std::string> env = {{"QV_IPC_SOCKET", socket_}};
  const qv::World world = world_of(env);
  qv::Session session(world, qv::DebugTrace{});
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  std::vector<std::vector<std::string>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(t * 100 + i);
        const std::vector<std::string_view> words = {"env", "status", "--env-id", id};
        const qv::Outcome outcome = session.perform(words);
        answers[t].push_back(outcome.answer() != nullptr ? std::string(outcome.answer()->body.view())
                                                         : command_line_words(*outcome.failure()));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(standin.ipc_requests(), 1);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      // The stand-in echoes the body as a JSON string, so its quotes arrive escaped.
      const std::string id = R"(\"envId\":\")" + std::to_string(t * 100 + i) + R"(\")";
      EXPECT_NE(answers[t][i].find(id), std::string::npos) << answers[t][i];
    }
  }
}

}  // namespace
}  // namespace qvtest::session_test
