/*
 * Checks the way to a port number from the inside out: port text, the socket's JSON answer, a
 * query over a real Unix socket, and last discover_port, which tries the flag, then the
 * environment, then the socket. Query tests bind a ScriptedPeer in a private directory, ask, and
 * stop the peer before looking at what it recorded. Tables that reuse the path unlink it before
 * each row, because binding fails while the file exists.
 */
#include "net/port_discovery.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/http_test_server.hpp"
#include "support/socket_dir.hpp"

namespace qv::http_port_discovery_test {
namespace {

using test::PeerConnection;
using test::ScriptedPeer;
using namespace std::chrono_literals;
using Port = std::optional<std::uint16_t>;

// The port the socket gave; any failure yields nothing.
Port query_port_over_ipc(std::string_view socket_path) {
  // Keeps only the port and drops the reason for a failure, which suits the tables that compare
  // ports. Tests that care about the reason call ask_port_over_ipc themselves.
  const IpcAnswer answer = ask_port_over_ipc(socket_path);
  if (const auto* port = std::get_if<std::uint16_t>(&answer)) return *port;
  return std::nullopt;
}

TEST(HttpPortText, FollowsTheRule) {
  // One leading plus and any leading zeros are accepted, within 0 to 65535. Blanks, a minus, a hex
  // prefix and trailing characters are refused, and so is a NUL, which the explicit length 3 keeps
  // in the text.
  const struct {
    std::string text;
    Port port;
  } cases[] = {
      {"7000", 7000},
      {"+7000", 7000},
      {"+0080", 80},
      {"0", 0},
      {"65535", 65535},
      {"0065535", 65535},
      {"65536", std::nullopt},
      {"99999999999999999999", std::nullopt},  // must not wrap around
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {" 7000", std::nullopt},
      {"7000 ", std::nullopt},
      {"7000x", std::nullopt},
      {"0x10", std::nullopt},
      {"\xEF\xBC\x97", std::nullopt},  // a full-width digit
      {std::string("70\0", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    EXPECT_EQ(parse_port_text(c.text), c.port);
  }
}

TEST(HttpIpcAnswer, AcceptsOnlyTheDocumentedForms) {
  // A port is a whole JSON number or a string that follows the port text rule, so "+0080" gives
  // 80. Fractions, exponents and -0 are refused even where their value would fit. 4294973297 is
  // 2^32 + 6001, and 18446744073709551617 is 2^64 + 1, which would wrap to 1. Other keys and JSON
  // blanks around the object are allowed; a byte order mark or a NUL is not. The lengths 14 and 21
  // count the NUL after the 13-byte object.
  const struct {
    std::string answer;
    Port port;
  } cases[] = {
      {R"({"port":6001})", 6001},
      {"{\"port\":\"6001\"}\n", 6001},
      {" \r\n\t{\"port\":6001} \r\n\t", 6001},
      {R"({"code":0,"port":6001,"msg":"ok"})", 6001},
      {R"({"port":"+0080"})", 80},
      {R"({"port":0})", 0},
      {R"({"port":65535})", 65535},
      // Out of range must fail rather than be cut to 16 bits (4294973297 would become 6001).
      {R"({"port":65536})", std::nullopt},
      {R"({"port":4294973297})", std::nullopt},
      {R"({"port":18446744073709551617})", std::nullopt},
      {R"({"port":6001.0})", std::nullopt},
      {R"({"port":6.001e3})", std::nullopt},
      {R"({"port":-1})", std::nullopt},
      {R"({"port":-0})", std::nullopt},
      {R"({"port":null})", std::nullopt},
      {R"({"port":true})", std::nullopt},
      {R"({"port":[6001]})", std::nullopt},
      {R"({"port":{"value":6001}})", std::nullopt},
      {R"({"port":"6001 "})", std::nullopt},
      {R"({"port":"65536"})", std::nullopt},
      {R"({"other":6001})", std::nullopt},
      {"6001", std::nullopt},
      {R"("6001")", std::nullopt},
      {R"({"port":1}{"port":2})", std::nullopt},
      {R"({"port":6001}x)", std::nullopt},
      {std::string("{\"port\":6001}\0", 14), std::nullopt},
      {std::string("{\"port\":6001}\0garbage", 21), std::nullopt},
      {R"({"port":6001)", std::nullopt},
      {"\xEF\xBB\xBF{\"port\":6001}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer: " + c.answer);
    EXPECT_EQ(port_from_ipc_answer(c.answer), c.port);
  }
}

// A private directory per test, so no test touches the machine-wide socket path.
class HttpIpcQuery : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(sockets_.made()); }

  // Has to stay ahead of the two references, since members are initialised in the order they are
  // declared and both are taken from this object.
  qvtest::SocketDir sockets_{"qv-http-test"};
  const std::string& dir_ = sockets_.dir();
  const std::string& path_ = sockets_.path();
};

void read_request(PeerConnection& peer) {
  // Waits until as many bytes as the request has are there, because one read may bring only part
  // of it. An empty read ends the wait, so a client that has gone cannot keep the peer looping.
  while (peer.received().size() < kIpcPortRequest.size()) {
    if (peer.read_some().empty()) return;
  }
}

// The script runs after this function has returned, so it holds its own copy of the answer.
ScriptedPeer::Script answering(std::string answer) {
  return [answer](PeerConnection& peer) {
    read_request(peer);
    peer.send(answer);
  };
}

TEST_F(HttpIpcQuery, ReadsOneAnswerOfAtMost256Bytes) {
  // The object has 13 bytes and 243 blanks fill it up to 256, the largest size accepted.
  const std::string padded_256 = R"({"port":6001})" + std::string(256 - 13, ' ');
  // The text around the padding takes 22 bytes, so 235 letters make 257. The object is valid JSON
  // with a good port, and only its length can make it fail.
  const std::string object_257 = R"({"port":6001,"pad":")" + std::string(257 - 22, 'x') + R"("})";
  // A pause before the answer is fine as long as the answer arrives whole. In the split row the
  // pause keeps the two writes apart, so the first read brings only part of the object, and that
  // is not completed by a second read.
  const struct {
    const char* name;
    ScriptedPeer::Script script;
    Port port;
  } cases[] = {
      {"good answer", answering(R"({"port":6001})"), 6001},
      {"string port", answering("{\"port\":\"6002\"}\n"), 6002},
      {"answer exactly 256 bytes", answering(padded_256), 6001},
      {"answer over 256 bytes", answering(object_257), std::nullopt},
      {"trailing garbage", answering(R"({"port":6001}garbage)"), std::nullopt},
      {"late but whole",
       [](PeerConnection& peer) {
         read_request(peer);
         peer.pause(300ms);
         peer.send(R"({"port":6003})");
       },
       6003},
      {"split over two writes",
       [](PeerConnection& peer) {
         read_request(peer);
         peer.send(R"({"port":)");
         peer.pause(300ms);
         peer.send("6001}");
       },
       std::nullopt},
      {"closes at once", [](PeerConnection& peer) { peer.close(); }, std::nullopt},
      {"closes after the request", [](PeerConnection& peer) { read_request(peer); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path_.c_str());
    // Bound before the query starts, so the client finds a socket at the path.
    ScriptedPeer peer(ScriptedPeer::bind_unix(path_), c.script);
    EXPECT_EQ(query_port_over_ipc(path_), c.port);
    // Stopped first, so that accepted() and received() are read when the peer has finished with
    // them.
    peer.stop();
    EXPECT_TRUE(peer.accepted());
    // Checked only where a port is expected, since a peer that closes at once never reads the
    // request.
    if (c.port) {
      EXPECT_EQ(peer.received(), kIpcPortRequest);
    }
  }
}

TEST_F(HttpIpcQuery, SilentPeerFailsAfterTheReadLimit) {
  // Reads the request, then waits for an end of input that never comes.
  ScriptedPeer peer(ScriptedPeer::bind_unix(path_), [](PeerConnection& peer) {
    read_request(peer);
    // Far longer than the upper bound below, so the client's own limit has to end the wait.
    peer.pause(10s);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(query_port_over_ipc(path_), std::nullopt);
  // Taken before the peer is destroyed, so its shutdown does not count. The lower bound shows that
  // the client did wait, the upper one that it gave up.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 1500ms);
  EXPECT_LT(elapsed, 4s);
}

TEST_F(HttpIpcQuery, NoListenerFailsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(query_port_over_ipc(path_), std::nullopt);  // no socket file
  // Binding creates the file, but without listen() a connect is refused.
  const int bound_only = ScriptedPeer::bind_unix(path_, /*listen_now=*/false);
  EXPECT_EQ(query_port_over_ipc(path_), std::nullopt);  // a file, but nobody listens
  ::close(bound_only);
  // A Unix socket address has room for only about a hundred bytes, so this path cannot be used at
  // all.
  EXPECT_EQ(query_port_over_ipc(dir_ + "/" + std::string(200, 'p')), std::nullopt);  // too long
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// Only a peer running as us or as root is believed: another user could have put a socket there.
TEST_F(HttpIpcQuery, IgnoresAPeerOfAnotherUser) {
  // Only root can switch the child to another user with setuid.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  const struct {
    const char* name;
    std::optional<uid_t> peer_uid;
    Port port;
  } cases[] = {
      {"same user", std::nullopt, 6001},
      {"another user", 65534, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path_.c_str());
    // Bound here but not yet listening, because the child has to call listen() under the user
    // being tested.
    const int listen_fd = ScriptedPeer::bind_unix(path_, /*listen_now=*/false);
    // The child writes one byte to this pipe once it listens, which keeps the parent from
    // connecting too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child leaves through _exit on its way out, so it does not run the test program's exit
    // handlers or flush its copied buffers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The credentials the client sees are those of whoever called listen().
      if (c.peer_uid && ::setuid(*c.peer_uid) != 0) ::_exit(3);
      if (::listen(listen_fd, 1) != 0) ::_exit(4);
      (void)!::write(ready[1], "r", 1);
      const int fd = ::accept(listen_fd, nullptr, nullptr);
      // Wait for the request (or the client hanging up) so the answer is not sent into the void.
      pollfd readable{fd, POLLIN, 0};
      (void)::poll(&readable, 1, 3000);
      char buffer[64];
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      (void)!::send(fd, R"({"port":6001})", 13, test::kNoSignal);
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(query_port_over_ipc(path_), c.port);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 0 shows that setuid and listen both worked, so a missing port in the second row comes
    // from the peer's user and not from a failed setup.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(listen_fd);
  }
}

// A listener that never accepts: once its queue is full, a blocking connect would wait for ever.
// Every ask must still end within the two limits.
TEST_F(HttpIpcQuery, ListenerThatNeverAcceptsCannotHoldUs) {
  const int listener = ScriptedPeer::bind_unix(path_, /*listen_now=*/false);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::vector<IpcFault> faults;
  // Nobody takes connections off the queue, so those of earlier runs stay in it. Four runs are
  // enough to fill a backlog of 1.
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto start = std::chrono::steady_clock::now();
    const IpcAnswer answer = ask_port_over_ipc(path_, 300ms);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Well above the 300 ms limit, to leave room for both the connect and the read on a slow
    // machine.
    EXPECT_LT(elapsed, 1500ms);
    ASSERT_TRUE(std::holds_alternative<IpcFailure>(answer));
    const IpcFailure& failed = std::get<IpcFailure>(answer);
    EXPECT_TRUE(failed.may_pass_later()) << failed.detail;
    faults.push_back(failed.fault);
  }
  ::close(listener);
  // The later runs meet the full queue (busy where connect says so, silent where it waits).
  EXPECT_TRUE(faults.back() == IpcFault::Busy || faults.back() == IpcFault::Silent);
}

// Each failure comes back with its own reason, for the trace and for --wait.
TEST_F(HttpIpcQuery, FailuresSayWhy) {
  // Runs one query against a fresh peer. The answer is kept until the peer has stopped and is then
  // returned for checking.
  const auto ask = [&](ScriptedPeer::Script script) {
    ::unlink(path_.c_str());
    ScriptedPeer peer(ScriptedPeer::bind_unix(path_), std::move(script));
    IpcAnswer answer = ask_port_over_ipc(path_, 300ms);
    peer.stop();
    return answer;
  };
  // detail need only occur somewhere in the failure's text. ASSERT_TRUE leaves just this lambda,
  // so the blocks after a failed one still run.
  const auto check = [](const IpcAnswer& answer, IpcFault fault, std::string_view detail, bool later) {
    ASSERT_TRUE(std::holds_alternative<IpcFailure>(answer));
    const IpcFailure& failed = std::get<IpcFailure>(answer);
    EXPECT_EQ(failed.fault, fault) << failed.detail;
    EXPECT_NE(failed.detail.find(detail), std::string::npos) << failed.detail;
    EXPECT_EQ(failed.may_pass_later(), later);
  };
  {
    SCOPED_TRACE("no file");
    // A missing file, a refused connection and silence may all pass once the service is up, so
    // waiting makes sense. A wrong answer or an unusable path will not get better, hence false
    // further down.
    check(ask_port_over_ipc(path_, 300ms), IpcFault::NoSocket, "no such file", true);
  }
  {
    SCOPED_TRACE("stale");
    const int bound_only = ScriptedPeer::bind_unix(path_, /*listen_now=*/false);
    check(ask_port_over_ipc(path_, 300ms), IpcFault::Refused, "connection refused", true);
    ::close(bound_only);
  }
  {
    SCOPED_TRACE("silent");
    check(ask([](PeerConnection& peer) {
            read_request(peer);
            peer.pause(2s);
          }),
          IpcFault::Silent, "no answer within 300 ms", true);
  }
  {
    SCOPED_TRACE("wrong answer, escaped");
    // The object has 12 bytes, and the line break and the 0xC3 make 14. Quotes are escaped as \x22
    // as well, so the quoted answer has a clear end and stays on one line.
    check(ask(answering("{\"port\":\"x\"}\n\xC3")), IpcFault::InvalidAnswer,
          R"(answer not valid (14 bytes): "{\x22port\x22:\x22x\x22}\x0a\xc3")", false);
  }
  {
    SCOPED_TRACE("bad path");
    check(ask_port_over_ipc(std::string(200, 'p'), 300ms), IpcFault::BadPath, "not a usable", false);
  }
}

// Inherits the private socket directory, so these tests can run a peer of their own too.
class HttpResolvePort : public HttpIpcQuery {};

TEST_F(HttpResolvePort, FlagThenEnvironmentThenSocket) {
  // The peer offers 8000 in every row, so the port tells which source was used. Flag port 0 counts
  // as given, so the choice depends on presence and not on the value. Environment text that is no
  // port is passed over without an error, and the socket is asked next.
  const struct {
    const char* name;
    std::optional<std::uint16_t> flag;
    std::optional<std::string> env;
    std::uint16_t port;
    bool asks_socket;
  } cases[] = {
      {"flag beats all", 6000, "7000", 6000, false},
      {"flag port 0 is used", 0, std::nullopt, 0, false},
      {"environment", std::nullopt, "7000", 7000, false},
      {"environment with plus", std::nullopt, "+7000", 7000, false},
      {"environment unset", std::nullopt, std::nullopt, 8000, true},
      {"environment empty", std::nullopt, "", 8000, true},
      {"environment with blank", std::nullopt, " 7000", 8000, true},
      {"environment with suffix", std::nullopt, "7000x", 8000, true},
      {"environment negative", std::nullopt, "-1", 8000, true},
      {"environment too large", std::nullopt, "65536", 8000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path_.c_str());
    ScriptedPeer peer(ScriptedPeer::bind_unix(path_), answering(R"({"port":8000})"));
    // A view into the table's string, which outlives the call. An unset variable stays nullopt and
    // so differs from an empty one.
    std::optional<std::string_view> env;
    if (c.env) env = *c.env;
    const PortDiscovery result = discover_port(c.flag, env, path_);
    peer.stop();
    EXPECT_EQ(result.port, c.port);
    // When the flag or the environment gives the port, the socket must not even be connected to.
    EXPECT_EQ(peer.accepted(), c.asks_socket);
  }
}

// Every source asked leaves a note: why it was passed over, or that it gave the port.
TEST_F(HttpResolvePort, NotesSayWhereThePortCameFrom) {
  const std::string socket = "IPC socket \"" + path_ + "\"";
  // Notes come in the order the sources are tried and stop at the one that gave the port, so the
  // flag row says nothing of the environment although it is set. In the rejected row the line
  // break becomes \x0a and the quote \x22.
  const struct {
    const char* name;
    std::optional<std::uint16_t> flag;
    std::optional<std::string> env;
    std::vector<std::string> notes;
  } cases[] = {
      {"flag", 6000, "7000", {"port 6000 from --port"}},
      {"environment", std::nullopt, "7000", {"--port not given", "port 7000 from QV_PORT"}},
      {"socket", std::nullopt, std::nullopt, {"--port not given", "QV_PORT not set", "port 8000 from the " + socket}},
      {"rejected environment",
       std::nullopt,
       "7\n0\"",
       {"--port not given", R"(QV_PORT rejected: "7\x0a0\x22")", "port 8000 from the " + socket}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path_.c_str());
    ScriptedPeer peer(ScriptedPeer::bind_unix(path_), answering(R"({"port":8000})"));
    std::optional<std::string_view> env;
    if (c.env) env = *c.env;
    const PortDiscovery found = discover_port(c.flag, env, path_);
    peer.stop();
    EXPECT_TRUE(found.port.has_value());
    EXPECT_EQ(found.notes, c.notes);
  }
  ::unlink(path_.c_str());
  // With the peer stopped and the file removed, no source is left. The last note is the socket's,
  // since it is asked last, and a missing file counts as something that may pass later.
  const PortDiscovery missing = discover_port(std::nullopt, std::nullopt, path_);
  EXPECT_FALSE(missing.port.has_value());
  EXPECT_TRUE(missing.may_pass_later);
  EXPECT_EQ(missing.notes.back(), socket + ": no such file");
}

TEST_F(HttpResolvePort, NoSourceGivesNoPort) {
  // The text is rejected as a port, and the new directory holds no socket to fall back on.
  const PortDiscovery result = discover_port(std::nullopt, "bad", path_);
  EXPECT_FALSE(result.port.has_value());
}

}  // namespace
}  // namespace qv::http_port_discovery_test
