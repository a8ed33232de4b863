// The HTTP reply path: any bytes as the server's answer, read by the real sender over a Unix
// socket and printed by the real reporter into files.
// Input: one byte of mode, then the reply. Mode 'K' keeps the server's end open after the reply
// (the reader must give up at its deadline); any other mode closes it after the reply, and an
// even mode sends a POST with a body, an odd one a GET.
// Invariants: the run ends within its deadline; what is printed is either the answer and a line
// feed (exit 0) or the failure object and a line feed (exit 2), nothing on the error stream, and
// valid UTF-8.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "http/request_sender.hpp"
#include "qv_cli/failure_words.hpp"
#include "qv_cli/report.hpp"
#include "qv_cli/request_failure_words.hpp"

namespace {

using namespace std::chrono_literals;
using qvfuzz::Capture;
using qvfuzz::require;

constexpr auto kOpenLimit = 10ms;          // a reply that never ends waits this long per phase
constexpr auto kClosedLimit = 2000ms;      // a closed reply is read at once; this is never reached
constexpr auto kSchedulingSlack = 1000ms;  // a loaded machine may run us late

// The server's listening socket, made once in a private directory. Each run's connection is
// accepted as soon as the sender has connected, and the reply written then, so it is waiting
// before the request leaves, as a fast server's would be.
class Listener {
 public:
  Listener() {
    std::string dir = "/tmp/qv-http-fuzz-XXXXXX";
    require(::mkdtemp(dir.data()) != nullptr, "no temporary directory");
    dir_ = dir;
    const std::string path = dir_ + "/reply.sock";
    address_.sun_family = AF_UNIX;
    std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    require(fd_ >= 0 && ::bind(fd_, address(), sizeof address_) == 0 && ::listen(fd_, 4) == 0,
            "cannot listen on a Unix socket");
  }
  ~Listener() {
    ::close(fd_);
    ::unlink(address_.sun_path);
    ::rmdir(dir_.c_str());
  }
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t address_size() const { return sizeof address_; }
  int accept_one() const {
    const int fd = ::accept(fd_, nullptr, nullptr);
    require(fd >= 0, "accept failed");
    return fd;
  }

 private:
  std::string dir_;
  sockaddr_un address_{};
  int fd_ = -1;
};

// As much of the reply as the socket buffer takes, without blocking: libFuzzer's inputs are small.
void write_reply(int fd, std::string_view reply) {
  require(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "cannot make the server end non-blocking");
  while (!reply.empty()) {
    const ssize_t n = ::write(fd, reply.data(), reply.size());
    if (n <= 0) return;
    reply.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Capture out;
  static const Capture err;
  static const Listener listener;
  if (size == 0) return 0;
  const bool keep_open = data[0] == 'K';
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  const qv::RequestPlan plan = data[0] % 2 == 0 ? qv::RequestPlan{"POST", "/api/env/start", R"({"envId":"1"})"}
                                                : qv::RequestPlan{"GET", "/api/tag/list", std::nullopt};
  const std::chrono::milliseconds limit = keep_open ? kOpenLimit : kClosedLimit;

  const auto built = qv::build_request("40000", plan, std::nullopt);
  require(std::holds_alternative<qv::Request>(built), "the request cannot be built");
  qv::HttpClient client;
  client.limit = limit;
  int server_end = -1;
  const qv::Connect connect = [&](qv::Stream& stream, const qv::Deadline& deadline) {
    if (const qv::StreamStatus opened = stream.open(AF_UNIX); !opened.ok()) return opened;
    const qv::StreamStatus connected = stream.connect(listener.address(), listener.address_size(), deadline);
    if (!connected.ok()) return connected;
    server_end = listener.accept_one();
    write_reply(server_end, reply);
    if (!keep_open) ::shutdown(server_end, SHUT_WR);
    return connected;
  };

  const auto start = std::chrono::steady_clock::now();
  qv::RequestOutcome outcome = qv::send_request(client, 40000, std::get<qv::Request>(built), connect);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (server_end >= 0) ::close(server_end);
  // Two phases at most (sending and the head, then the body), each within the limit.
  require(elapsed <= 2 * limit + kSchedulingSlack, "the exchange outlived its deadline");

  out.clear();
  err.clear();
  const bool failed = outcome.failed();
  const std::string text = failed ? qv::request_failure_words(*outcome.error) : std::string(outcome.text.view());
  const int status = qv::report(qv::from_request(std::move(outcome)), qv::OutputSink{out.fd(), err.fd()});
  const std::string printed = out.read();
  require(err.read().empty(), "something on the error stream");
  require(qv::is_valid_utf8(printed), "printed text is not UTF-8", printed);
  if (failed) {
    require(status == 2, "a failure that does not exit 2");
    require(printed == qv::failure_object(text) + "\n", "not the failure object", printed);
    const auto object = nlohmann::json::parse(printed, nullptr, false);
    require(!object.is_discarded() && object.value("error", false) &&
                object.value("message", std::string()).starts_with("qvhttp error: "),
            "the failure object does not read back", printed);
  } else {
    require(status == 0, "an answer that does not exit 0");
    require(printed == text + "\n", "the answer is not printed as read", printed);
  }
  return 0;
}
