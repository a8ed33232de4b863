#pragma once
// A socket path of the test's own, handed to qv-cli through QV_IPC_SOCKET and to the stand-in
// through --ipc, so IPC tests run in parallel with everything else.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/in_process_run.hpp"
#include "support/process.hpp"
#include "support/socket_dir.hpp"
#include "support/standin.hpp"

namespace qvtest {

class IpcSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sockets_.made()); }

  void TearDown() override {
    // Every stand-in of the test has stopped by now and must have removed its socket.
    EXPECT_EQ(socket_state(socket_), SocketState::Absent) << "a socket file was left at " << socket_;
  }

  // qv-cli asking this test's socket.
  ProcessResult run_cli(const std::vector<std::string>& args, Env env = {}) const {
    env["QV_IPC_SOCKET"] = socket_;
    return qvtest::run_cli(args, env);
  }

  // Each of the socket's two limits in the runs of run_with_short_ipc_limit.
  static constexpr std::chrono::milliseconds kShortIpcLimit{300};

  // qv-cli run in this process, asking this test's socket with `limit` in place of the
  // product's limit: a socket that never answers costs a fraction of a second, not seconds.
  ProcessResult run_with_short_ipc_limit(const std::vector<std::string>& args,
                                         std::chrono::milliseconds limit = kShortIpcLimit) const {
    const std::map<std::string, std::string> env = {{"QV_IPC_SOCKET", socket_}};
    qv::World world = world_of(env);
    world.ipc_limit = limit;
    const auto start = std::chrono::steady_clock::now();
    const InProcessResult run = run_in_process(args, world);
    ProcessResult result;
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    result.exit_code = run.status;
    result.out = run.out;
    result.err = run.err;
    return result;
  }

  // A socket file that nobody accepts on.
  void make_stale_socket() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socket_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }

  SocketDir sockets_{"qv-ipc"};
  const std::string& socket_ = sockets_.path();
};

}  // namespace qvtest
