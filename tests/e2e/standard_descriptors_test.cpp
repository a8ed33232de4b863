// Started with standard input or error closed, qv-cli must not let its connection take their
// numbers: the debug trace would go into the request, read as a second one by the server.
#include <gtest/gtest.h>

#include <string>

#include "support/http_test_server.hpp"
#include "support/process.hpp"

namespace qvtest::standard_descriptors_test {
namespace {

using qv::test::PeerConnection;
using qv::test::ScriptedPeer;

TEST(StandardDescriptors, ClosedOnesNeverCarryTheTraceIntoTheConnection) {
  for (const std::string redirect : {"2>&-", "<&- 2>&-", ">&- 2>&-"}) {
    SCOPED_TRACE(redirect);
    std::uint16_t port = 0;
    ScriptedPeer peer(ScriptedPeer::listen_tcp_loopback(&port), [](PeerConnection& connection) {
      connection.read_http_request();
      connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      // Whatever else the client writes before it closes.
      while (!connection.read_some(2000ms).empty()) {
      }
    });
    const std::string command = "exec '" + std::string(QV_CLI_PATH) + "' --port " + std::to_string(port) + " status " + redirect;
    const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command}, {{"QV_DEBUG", "1"}});
    peer.stop();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    const std::string& received = peer.received();
    ASSERT_NE(received.find("\r\n\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), "") << received;
  }
}

}  // namespace
}  // namespace qvtest::standard_descriptors_test
