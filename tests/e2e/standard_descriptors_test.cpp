// Started with standard input or error closed, qv-cli must not let its connection take their
// numbers: the debug trace would go into the request, read as a second one by the server.
#include <gtest/gtest.h>

#include <string>

#include "support/http_test_server.hpp"
#include "support/process.hpp"
#include "support/temp_file.hpp"

namespace qvtest::standard_descriptors_test {
namespace {

using qv::test::PeerConnection;
using qv::test::ScriptedPeer;

TEST(StandardDescriptors, ClosedOnesNeverCarryTheTraceIntoTheConnection) {
  const struct {
    std::string redirect;
    int exit_code;
  } cases[] = {
      {"2>&-", 0}, {"<&- 2>&-", 0}, {">&- 2>&-", 2},  // the answer could not be written
  };
  for (const auto& [redirect, exit_code] : cases) {
    SCOPED_TRACE(redirect);
    std::uint16_t port = 0;
    ScriptedPeer peer(ScriptedPeer::listen_tcp_loopback(&port), [](PeerConnection& connection) {
      connection.read_http_request();
      connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      // Whatever else the client writes before it closes.
      while (!connection.read_some(2000ms).empty()) {}
    });
    const std::string command =
        "exec '" + std::string(QV_CLI_PATH) + "' --port " + std::to_string(port) + " status " + redirect;
    const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command}, {{"QV_DEBUG", "1"}});
    peer.stop();
    EXPECT_EQ(r.exit_code, exit_code) << r.describe();
    const std::string& received = peer.received();
    ASSERT_NE(received.find("\r\n\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), "") << received;
  }
}

// Output closed at start goes nowhere: the run ends as when its output cannot be written, exit 2
// with the message, never 0 as if the answer had been read.
TEST(StandardDescriptors, ClosedOutputIsLostOutput) {
  const TempFile items("[\"--dry-run\",\"status\"]\n[\"--version\"]\n");
  const std::string cli = "exec '" + std::string(QV_CLI_PATH) + "' ";
  const std::string lost = "Error: failed to write to standard output: Bad file descriptor\n";
  const struct {
    std::string command;
    std::string err;
  } cases[] = {
      {"--version >&-", lost},
      {"--dry-run status >&-", lost},
      {"--port 1 status >&-", lost},  // the failure object that stands for the answer
      {"--batch " + items.path() + " >&-", lost},
      {"--batch " + items.path() + " --jobs 2 >&-", lost},
      {"--batch - >&- <&-", ""},  // no item: nothing to write
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const ProcessResult r = run_process("/bin/sh", {"sh", "-c", cli + c.command});
    EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 2) << r.describe();
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace qvtest::standard_descriptors_test
