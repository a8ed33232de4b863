// The README's batch example, run as it is written: blank lines in the id list are no items, and
// the pipeline's status says when a start failed, though jq ends it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/standin.hpp"
#include "support/temp_file.hpp"

namespace qvtest::readme_batch_example_test {
namespace {

// The shell block that follows the "### Batch runs" heading.
std::string batch_example() {
  const std::filesystem::path readme = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "README.md";
  std::ifstream in(readme);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t section = all.find("### Batch runs");
  const std::size_t start = all.find("```sh\n", section);
  const std::size_t end = all.find("```\n", start + 6);
  if (section == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
  return all.substr(start + 6, end - start - 6);
}

TEST(ReadmeBatchExample, SkipsBlankLinesAndKeepsTheFailureStatus) {
  const std::string example = batch_example();
  ASSERT_FALSE(example.empty()) << "no example under \"### Batch runs\" in README.md";
  const std::string dir = std::filesystem::path(QV_CLI_PATH).parent_path().string();
  const struct {
    std::string status;
    int exit_code;
    int shown;  // records jq lets through: the failed starts
  } cases[] = {
      {"200", 0, 0},
      {"500", 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Standin app({"--status", c.status});
    const TempFile ids("e1\n\n  \ne2\ne3\n");
    // The example reads ids.txt: give it the test's own copy under that name in a directory of its own.
    const std::string isolated = "d=$(mktemp -d) && trap 'rm -rf \"$d\"' EXIT && cp '" + ids.path() +
                                 "' \"$d/ids.txt\" && cd \"$d\" && export PATH='" + dir + "':\"$PATH\"\n" + example;
    const ProcessResult r = run_process("/bin/bash", {"bash", "-c", isolated}, {{"QV_PORT", app.port_text()}});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    int shown = 0;
    for (const char ch : r.out) shown += ch == '\n' ? 1 : 0;
    EXPECT_EQ(shown, c.shown) << r.out;
    EXPECT_EQ(r.out.find("the item has no words"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"id\":\"\""), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace qvtest::readme_batch_example_test
