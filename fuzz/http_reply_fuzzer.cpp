// The HTTP reply path: any bytes as the server's answer, read by the real sender on one end of a
// socketpair and printed by the real reporter into files.
// Input: one byte of mode, then the reply. Mode 'K' keeps the server's end open after the reply
// (the reader must give up at its deadline); any other mode closes it after the reply, and an
// even mode sends a POST with a body, an odd one a GET.
// Invariants: the run ends within its deadline; what is printed is either the answer and a line
// feed (exit 0) or the failure object and a line feed (exit 2), nothing on the error stream, and
// valid UTF-8.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "qv_cli/report.hpp"
#include "http/request_sender.hpp"

namespace {

using namespace std::chrono_literals;
using qvfuzz::require;

constexpr auto kOpenLimit = 10ms;     // a reply that never ends waits this long per phase
constexpr auto kClosedLimit = 2000ms; // a closed reply is read at once; this is never reached
constexpr auto kSchedulingSlack = 1000ms;  // a loaded machine may run us late

// A file the reporter writes into, emptied before each run and read back after.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) { require(file_ != nullptr, "no temporary file"); }
  int fd() const { return fileno(file_); }
  void clear() const { require(::ftruncate(fd(), 0) == 0 && ::lseek(fd(), 0, SEEK_SET) == 0, "cannot empty"); }
  std::string read() const {
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd(), buffer, sizeof buffer, at);
      require(n >= 0, "cannot read the capture");
      if (n == 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::FILE* file_;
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
  if (size == 0) return 0;
  const bool keep_open = data[0] == 'K';
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  const qv::RequestPlan plan = data[0] % 2 == 0 ? qv::RequestPlan{"POST", "/api/env/start", R"({"envId":"1"})"}
                                                : qv::RequestPlan{"GET", "/api/tag/list", std::nullopt};
  const std::chrono::milliseconds limit = keep_open ? kOpenLimit : kClosedLimit;

  int ends[2];
  require(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "socketpair failed");
  write_reply(ends[1], reply);
  if (!keep_open) ::shutdown(ends[1], SHUT_WR);

  const auto start = std::chrono::steady_clock::now();
  qv::RequestOutcome outcome = qv::send_request_on_stream(ends[0], limit, 40000, plan, std::nullopt);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ::close(ends[0]);
  ::close(ends[1]);
  // Two phases at most (sending and the head, then the body), each within the limit.
  require(elapsed <= 2 * limit + kSchedulingSlack, "the exchange outlived its deadline");

  out.clear();
  err.clear();
  const bool failed = outcome.failed;
  const std::string text(outcome.text.view());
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
