// The generated page qv-mcp(1): every option and every tool in it, lint-clean.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "docgen/roff.hpp"
#include "docs/shells.hpp"
#include "mcp/options.hpp"
#include "mcp/tool_catalog.hpp"
#include "support/process.hpp"

namespace qvtest::mcp_man_page_test {
namespace {

const std::string kPage = std::string(QV_GENERATED_SHARE_DIR) + "/man/man1/qv-mcp.1";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(McpManPage, DocumentsEveryOptionAndTool) {
  const std::string page = read_file(kPage);
  ASSERT_FALSE(page.empty()) << kPage;
  for (const qv::mcp::OptionSpec& option : qv::mcp::option_specs()) {
    EXPECT_NE(page.find(qv::docgen::bold("--" + std::string(option.name))), std::string::npos) << option.name;
  }
  for (const qv::mcp::Tool& tool : qv::mcp::all_tools()) {
    EXPECT_NE(page.find(qv::docgen::bold(tool.name)), std::string::npos) << tool.name;
  }
}

TEST(McpManPage, IsLintClean) {
  for (const auto& [tool, argv] : {std::pair<std::string, std::vector<std::string>>{
                                       "mandoc", {"mandoc", "-T", "lint", "-W", "warning", kPage}},
                                   {"groff", {"groff", "-t", "-man", "-ww", "-z", kPage}}}) {
    const std::optional<std::string> program = find_program(tool);
    ASSERT_TRUE(program) << tool << " is not installed (scripts/install-deps.sh installs it)";
    const ProcessResult r = run_process(*program, argv);
    EXPECT_TRUE(r.exited() && r.exit_code == 0 && r.out.empty() && r.err.empty()) << r.describe();
  }
}

}  // namespace
}  // namespace qvtest::mcp_man_page_test
