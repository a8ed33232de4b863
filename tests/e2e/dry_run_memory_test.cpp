// --dry-run of a large --json-file body on a machine with little memory: the request is shown
// whole, or the run fails naming the file (exit 2), never as an internal error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/process.hpp"
#include "support/temp_file.hpp"

namespace qvtest::dry_run_memory_test {
namespace {

TEST(DryRunMemory, ShowsALargeBodyOrNamesTheFileItCouldNotHold) {
  if (qvtest::sanitized_product()) GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
  // About 98 MiB of address space: a body shown at twice its size fits for 20 MB, maybe for 40.
  constexpr const char* kLimit = "ulimit -v 100000 && ";
  const struct {
    std::size_t size;
    bool piped;  // standard input from a pipe (held whole while it is read) rather than a file
    bool must_fit;
  } cases[] = {
      {20'000'000, false, true}, {20'000'000, true, true}, {40'000'000, false, false}, {40'000'000, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.piped ? " piped" : " file"));
    const std::string body = R"({"data":")" + std::string(c.size, 'x') + R"("})";
    const TempFile file(body, "qv-dry-large");
    ASSERT_FALSE(file.path().empty());
    const std::string run = std::string("'") + QV_CLI_PATH + "' --dry-run env start --json-file ";
    const std::string command =
        kLimit + (c.piped ? "cat '" + file.path() + "' | exec " + run + "-" : "exec " + run + "'" + file.path() + "'");
    const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command});
    if (r.exit_code == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out.starts_with("POST /api/env/start HTTP/1.1\r\n")) << r.out.substr(0, 200);
      EXPECT_TRUE(r.out.ends_with("\r\n\r\n" + body)) << r.out.size();
    } else {
      EXPECT_FALSE(c.must_fit) << r.describe().substr(0, 500);
      EXPECT_EQ(r.exit_code, 2) << r.describe().substr(0, 500);
      EXPECT_EQ(r.err, "Error: cannot read --json-file '" + std::string(c.piped ? "-" : file.path()) +
                           "': " + std::strerror(ENOMEM) + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
}  // namespace qvtest::dry_run_memory_test
