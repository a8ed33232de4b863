// The stand-in must never take over a socket that something answers on (on a developer machine
// that is the real desktop application), and must not leave its socket file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/process.hpp"
#include "support/socket_dir.hpp"
#include "support/standin.hpp"

namespace qvtest::standin_safety_test {
namespace {

class StandinSocketPath : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sockets_.made()); }
  // A second stand-in on the same path, expected to refuse quickly.
  ProcessResult start_another() { return run_process(QV_STANDIN_PATH, {"qv-standin", "--ipc", path_}, {}, 5s); }

  SocketDir sockets_{"qv-standin-test"};
  const std::string& path_ = sockets_.path();
};

TEST_F(StandinSocketPath, RefusesALiveSocket) {
  Standin first({}, {}, path_);
  auto r = start_another();
  EXPECT_EQ(r.exit_code, 1) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(path_), std::string::npos) << r.err;
  EXPECT_EQ(socket_state(path_), SocketState::Live);
  EXPECT_EQ(first.stop(), 0);
  EXPECT_EQ(socket_state(path_), SocketState::Absent);
}

TEST_F(StandinSocketPath, ReplacesAStaleSocketAndRemovesItOnStop) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_EQ(socket_state(path_), SocketState::Stale);

  Standin standin({}, {}, path_);
  EXPECT_EQ(socket_state(path_), SocketState::Live);
  EXPECT_EQ(standin.stop(), 0);
  EXPECT_EQ(socket_state(path_), SocketState::Absent);
}

TEST_F(StandinSocketPath, LeavesOtherFilesAlone) {
  std::ofstream(path_) << "not a socket";
  auto r = start_another();
  EXPECT_EQ(r.exit_code, 1) << r.describe();
  EXPECT_EQ(socket_state(path_), SocketState::NotASocket);
}

}  // namespace
}  // namespace qvtest::standin_safety_test
