// The stand-in's barrier, which every "nothing arrived" check relies on: it is answered only
// after a connection accepted before it has closed, so what that connection carried is in the
// log before the barrier's own line, on the HTTP side and on the IPC socket alike.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/socket_dir.hpp"
#include "support/standin.hpp"

namespace qvtest::standin_barrier_test {
namespace {

int connected(int fd, const sockaddr* address, socklen_t length) {
  if (::connect(fd, address, length) == 0) return fd;
  ::close(fd);
  return -1;
}

// A connected socket to the stand-in's HTTP port or to its IPC socket, or -1.
int connect_to(const Standin& standin, const std::string* ipc_path) {
  if (ipc_path != nullptr) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, ipc_path->c_str(), sizeof address.sun_path - 1);
    return connected(::socket(AF_UNIX, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(standin.port());
  return connected(::socket(AF_INET, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&address), sizeof address);
}

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

bool send_text(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), kSendFlags) == static_cast<ssize_t>(text.size());
}

// Everything until the peer closes, within 15 s.
std::string read_to_end(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 15000) <= 0) return text + "<no end in time>";
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(StandinBarrier, PassesOnlyOnceTheConnectionsBeforeItHaveClosed) {
  const SocketDir dir("qv-barrier");
  ASSERT_TRUE(dir.made());
  const struct {
    const char* name;
    bool ipc;
    std::string first_part, rest;  // the earlier connection's request, cut in two
    std::string barrier;
    std::string earlier_line, barrier_line;  // in the log, in this order
  } cases[] = {
      {"http", false, "GET /early HTTP/1.1\r\nHost: a\r\n", "\r\n",
       "GET /_standin/barrier HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "GET /early -> 200", "barrier "},
      {"ipc", true, R"({"action":"get)", R"(Port"})", R"({"action":"barrier"})", "ipc request 20 bytes",
       "ipc barrier "},
  };
  // A barrier that did not wait would mostly, not always, answer before the earlier request
  // ends: a few rounds each, and an exchange of its own in between that gives it the time.
  for (const auto& c : cases) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      const Standin standin({}, {}, dir.path());
      const std::string* ipc_path = c.ipc ? &dir.path() : nullptr;
      const int earlier = connect_to(standin, ipc_path);
      ASSERT_GE(earlier, 0);
      ASSERT_TRUE(send_text(earlier, c.first_part));
      // The barrier is asked while the earlier request is still incomplete; only then does the
      // request end and its connection close.
      const int barrier = connect_to(standin, ipc_path);
      ASSERT_GE(barrier, 0);
      ASSERT_TRUE(send_text(barrier, c.barrier));
      ::shutdown(barrier, SHUT_WR);
      const int other = connect_to(standin, nullptr);
      ASSERT_GE(other, 0);
      ASSERT_TRUE(send_text(other, "GET /other HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
      EXPECT_NE(read_to_end(other).find("HTTP/1.1 200 OK"), std::string::npos);
      ::close(other);
      ASSERT_TRUE(send_text(earlier, c.rest));
      ::shutdown(earlier, SHUT_WR);
      (void)read_to_end(earlier);
      ::close(earlier);
      const std::string answer = read_to_end(barrier);
      ::close(barrier);
      EXPECT_NE(answer.find(R"({"barrier":)"), std::string::npos) << answer;
      EXPECT_EQ(answer.find("timed_out"), std::string::npos) << answer;
      const std::string log = standin.log();
      const std::size_t earlier_at = log.find(c.earlier_line);
      ASSERT_NE(earlier_at, std::string::npos) << log;
      EXPECT_LT(earlier_at, log.find(c.barrier_line)) << log;
    }
  }
}

}  // namespace
}  // namespace qvtest::standin_barrier_test
