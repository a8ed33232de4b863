/*
 * Follows an outcome to its end: the JSON line for a failure, the loop that writes it out, and
 * report(), which joins them and gives the exit status. The tests use real pipes and temporary
 * files, so partial writes, full pipes and missing readers come from the kernel. report_with
 * redirects the process's own descriptors 1 and 2 and puts them back, so nothing else may write to
 * them meanwhile.
 */
#include "common/utf8.hpp"
#include "qv_cli/report.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace qv::http_output_test {
namespace {

TEST(HttpFailureObject, IsOneCompactLineWithTheMessageEscaped) {
  const struct {
    std::string message;
    std::string object;
  } cases[] = {
      {"plain", R"({"error":true,"message":"plain"})"},
      {R"(url="http://x" \ path)", R"({"error":true,"message":"url=\"http://x\" \\ path"})"},
      {"a\nb\tc\rd\be\ff\x01g\x1Fh", R"({"error":true,"message":"a\nb\tc\rd\be\ff\u0001g\u001fh"})"},
      {std::string("nul\0", 4), R"({"error":true,"message":"nul\u0000"})"},
      {"caf\xC3\xA9 \xE2\x98\x83", "{\"error\":true,\"message\":\"caf\xC3\xA9 \xE2\x98\x83\"}"},
      {"bad \xFF byte", "{\"error\":true,\"message\":\"bad \xEF\xBF\xBD byte\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.message));
    const std::string object = failure_object(c.message);
    EXPECT_EQ(object, c.object);
    // Whatever the message, a JSON reader gets the (decoded) message back.
    const auto parsed = nlohmann::json::parse(object);
    // Compared with the decoded message because a replaced byte cannot be recovered from the JSON.
    EXPECT_EQ(parsed.at("message").get<std::string>(), decode_utf8_lossy(c.message));
  }
}

// Runs `body` with SIGPIPE ignored, as the entry point does.
template <class F>
void with_sigpipe_ignored(F body) {
  // By default SIGPIPE would end the test process on a write to a pipe without a reader. Ignored,
  // the write fails with EPIPE instead, which is what the callers check.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  body();
  std::signal(SIGPIPE, previous);
}

TEST(HttpWriteAll, WritesEverythingThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string payload(3 * 1024 * 1024, 'x');  // far more than a pipe holds at once
  // The letters vary from mark to mark, so a block that is lost, repeated or out of place changes
  // the text.
  for (std::size_t i = 0; i < payload.size(); i += 4093) payload[i] = static_cast<char>('a' + i % 26);
  std::string drained;
  // Has to drain the pipe while the write is going on, or write_all would block for ever once the
  // pipe is full.
  std::thread reader([&] {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) drained.append(buffer, n);
  });
  EXPECT_TRUE(write_all(fds[1], payload));
  ::close(fds[1]);
  // Joined only after the write end is closed, since the reader's loop ends when read returns 0.
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(drained == payload);
}

TEST(HttpWriteAll, ReportsErrors) {
  with_sigpipe_ignored([] {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // Cleared first, so the EPIPE seen below can only come from this call.
    errno = 0;
    EXPECT_FALSE(write_all(fds[1], "lost"));
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
  });
  EXPECT_FALSE(write_all(-1, "x"));
}

// Points fd 1 and 2 at chosen descriptors during the call and gives back what stderr got.
struct Reported {
  int status;
  std::string out;
  std::string err;
};

// Goes back to the start because the writes moved the offset, which duplicated descriptors share.
std::string slurp(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// The file loses its name at once and disappears when its last descriptor is closed. The name is
// an array because mkstemp writes the final characters into it.
int temp_file() {
  char name[] = "/tmp/qv-http-out-XXXXXX";
  const int fd = ::mkstemp(name);
  ::unlink(name);
  return fd;
}

// out_fd stays open and belongs to the caller, who reads back what standard output got.
Reported report_with(RequestOutcome outcome, int out_fd) {
  const int err_fd = temp_file();
  // Text still buffered by stdio would otherwise be flushed into the redirected descriptors and
  // mix with the report.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(STDOUT_FILENO);
  const int saved_err = ::dup(STDERR_FILENO);
  ::dup2(out_fd, STDOUT_FILENO);
  ::dup2(err_fd, STDERR_FILENO);
  Reported reported{report(from_request(std::move(outcome))), "", ""};
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_out);
  ::close(saved_err);
  reported.err = slurp(err_fd);
  ::close(err_fd);
  return reported;
}

TEST(HttpReportOutcome, PrintsOneLineOnStdoutWithTheStatus) {
  // The table is not const because each outcome is moved out of it. A line break is added even to
  // an empty answer or one that already ends in a break. A failure also goes to standard output,
  // and its quoted url is escaped twice, once inside the message and once more by JSON.
  struct {
    RequestOutcome outcome;
    std::string out;
    int status;
  } cases[] = {
      {RequestOutcome::response(R"({"code":0})"), "{\"code\":0}\n", 0},
      {RequestOutcome::response(""), "\n", 0},
      {RequestOutcome::response("ends with a break\n"), "ends with a break\n\n", 0},
      {RequestOutcome::failure(
           RequestFailure{FailureKind::connect, Phase::connect, "\"x\"", cause::OsError{111, "refused"}}),
       R"json({"error":true,"message":"qvhttp error: RequestError(kind=connect, url=\"\\\"x\\\"\", cause=OsError(code=111, text=\"refused\"))"})json"
       "\n",
       2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.out);
    const int out_fd = temp_file();
    const Reported reported = report_with(std::move(c.outcome), out_fd);
    EXPECT_EQ(reported.status, c.status);
    EXPECT_EQ(slurp(out_fd), c.out);
    EXPECT_EQ(reported.err, "");
    ::close(out_fd);
  }
}

TEST(HttpReportOutcome, LostOutputIsNeverSuccess) {
  with_sigpipe_ignored([] {
    // Reader gone: exit 2, quietly.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const Reported closed_pipe = report_with(RequestOutcome::response("ok"), fds[1]);
    ::close(fds[1]);
    EXPECT_EQ(closed_pipe.status, 2);
    EXPECT_EQ(closed_pipe.err, "");
  });
  // Any other write error: exit 2 and one line saying why.
  const int read_only = ::open("/dev/null", O_RDONLY);
  // Writing to a descriptor opened only for reading fails with EBADF, whose text ends the expected
  // line.
  const Reported unwritable = report_with(RequestOutcome::response("ok"), read_only);
  ::close(read_only);
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_EQ(unwritable.err, "Error: failed to write to standard output: Bad file descriptor\n");
}

// A standard output left non-blocking by an event-loop parent, read slowly: the whole answer
// must still arrive, as it does on a blocking one.
TEST(HttpReportOutcome, NonBlockingOutputGetsEveryByteFromASlowReader) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The flag belongs to the open pipe end and not to the descriptor number, so it still holds when
  // report_with duplicates fds[1] onto descriptor 1. A full pipe then gives EAGAIN where a
  // blocking one would wait.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::string answer(3 * 1024 * 1024, 'x');
  for (std::size_t i = 0; i < answer.size(); i += 1021) answer[i] = static_cast<char>('a' + i % 26);
  std::string drained;
  std::thread reader([&] {
    char buffer[65536];
    ssize_t n;
    int reads = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      drained.append(buffer, static_cast<std::size_t>(n));
      // The slow reader under test: it falls behind, so the writer meets a full pipe.
      if (++reads % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const Reported reported = report_with(RequestOutcome::response(answer), fds[1]);
  ::close(fds[1]);
  // report_with has already restored descriptor 1, so closing fds[1] removed the last write end
  // and the reader can finish.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(reported.status, 0);
  EXPECT_EQ(reported.err, "");
  // One byte more than the answer, for the line break that report adds.
  EXPECT_EQ(drained.size(), answer.size() + 1);
  EXPECT_TRUE(drained == answer + "\n");
}

// A reader that never reads again: the wait ends at the stall limit, and that is a write failure.
TEST(HttpReportOutcome, GivenDescriptorsAndAStallLimit) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  const int err_fd = temp_file();
  // The sink names both descriptors and the stall limit, so this test needs no redirection.
  const OutputSink sink{fds[1], err_fd, std::chrono::milliseconds(100)};
  // The read end is still open here, so the failure comes from the stall and not from a broken
  // pipe.
  EXPECT_EQ(report(from_request(RequestOutcome::response(std::string(1024 * 1024, 'x'))), sink), 2);
  EXPECT_EQ(slurp(err_fd), std::string("Error: failed to write to standard output: ") + std::strerror(EAGAIN) + "\n");
  ::close(fds[0]);
  ::close(fds[1]);
  ::close(err_fd);
}

}  // namespace
}  // namespace qv::http_output_test
