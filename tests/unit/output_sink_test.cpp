// The output pipe is widened before a large write, and only then: a small answer leaves the
// caller's pipe as it was, a file is no pipe, and a pipe is never made narrower.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "engine/output_sink.hpp"

namespace qv {
namespace {

#if defined(__linux__) && defined(F_SETPIPE_SZ)
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  int room() const { return ::fcntl(ends[1], F_GETPIPE_SZ); }
};

TEST(OutputSink, APipeIsWidenedOnlyForALargeWrite) {
  struct {
    const char* name;
    int room_before;  // 0: the system's default
    std::size_t bytes;
    int room_after_at_least;
    bool unchanged;
  } cases[] = {
      {"a small answer", 0, 1024, 0, true},
      {"just under the threshold", 0, 256 * 1024 - 1, 0, true},
      {"a large answer", 0, 64 * 1024 * 1024, 1024 * 1024, false},
      {"a quarter mebibyte", 0, 256 * 1024, 256 * 1024, false},
      {"already wider than asked", 1024 * 1024, 300 * 1024, 1024 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    if (c.room_before > 0) {
      ASSERT_GE(::fcntl(pipe.ends[1], F_SETPIPE_SZ, c.room_before), c.room_before);
    }
    const int before = pipe.room();
    const std::size_t reported = widen_output_pipe(OutputSink{pipe.ends[1], 2}, c.bytes);
    EXPECT_EQ(reported, static_cast<std::size_t>(pipe.room()));
    if (c.unchanged) {
      EXPECT_EQ(pipe.room(), before);
    } else {
      EXPECT_GE(pipe.room(), c.room_after_at_least);
    }
  }
}

TEST(OutputSink, AFileIsNoPipe) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(widen_output_pipe(OutputSink{::fileno(file), 2}, 64 * 1024 * 1024), 0u);
  std::fclose(file);
}
#endif

}  // namespace
}  // namespace qv
