// An application whose socket takes the question and never answers: operations that need the
// port at the same time wait for one look-up together, and a later one asks again.
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e_ipc/ipc_fixture.hpp"
#include "engine/session.hpp"
#include "qv_cli/failure_words.hpp"
#include "support/in_process_run.hpp"
#include "support/temp_file.hpp"

namespace qvtest::shared_port_lookup_test {
namespace {

using Clock = std::chrono::steady_clock;

class SharedPortLookupTest : public IpcSocketTest {};

// The socket's limits are short here (kShortIpcLimit): the waits below are fractions of them.
TEST_F(SharedPortLookupTest, ItemsWaitingOnOneSilentLookupShareItsFailure) {
  Standin app({"--ipc-silent"}, {}, socket_);
  const TempFile items("[\"status\"]\n[\"status\"]\n[\"status\"]\n");
  const ProcessResult r = run_with_short_ipc_limit({"--batch", items.path(), "--jobs", "3"});
  EXPECT_EQ(r.exit_code, 4) << r.describe();
  // One socket limit for all three, not one each after another.
  EXPECT_LT(r.elapsed, kShortIpcLimit * 7 / 4) << r.describe();
  std::size_t records = 0;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1, ++records) {
    const nlohmann::json record = nlohmann::json::parse(r.out.substr(at, end - at));
    EXPECT_EQ(record.at("error"), std::string(qv::kPortNotFoundMessage)) << record;
  }
  EXPECT_EQ(records, 3u);
  EXPECT_EQ(app.ipc_requests(), 1) << app.log();
}

// A failed look-up is not kept: an operation that starts after it has landed asks again.
TEST_F(SharedPortLookupTest, AnOperationAfterAFailedLookupAsksAgain) {
  Standin app({"--ipc-silent"}, {}, socket_);
  const std::map<std::string, std::string> env = {{"QV_IPC_SOCKET", socket_}};
  qv::World world = world_of(env);
  world.ipc_limit = kShortIpcLimit;
  qv::Session session(world, qv::DebugTrace{});
  const std::vector<std::string_view> words = {"status"};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  std::vector<qv::Outcome> outcomes(3);
  for (qv::Outcome& outcome : outcomes) threads.emplace_back([&] { outcome = session.perform(words); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_LT(Clock::now() - start, kShortIpcLimit * 7 / 4);
  for (const qv::Outcome& outcome : outcomes) {
    ASSERT_NE(outcome.failure(), nullptr);
    EXPECT_NE(outcome.failure()->as<qv::NoPort>(), nullptr);
  }
  EXPECT_EQ(app.ipc_requests(), 1) << app.log();

  const qv::Outcome later = session.perform(words);
  ASSERT_NE(later.failure(), nullptr);
  EXPECT_NE(later.failure()->as<qv::NoPort>(), nullptr);
  EXPECT_EQ(app.ipc_requests(), 2) << app.log();
}

}  // namespace
}  // namespace qvtest::shared_port_lookup_test
