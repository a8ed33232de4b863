// The generated page qv-mcp(1): every option and every tool in it, lint-clean.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docgen/roff.hpp"
#include "docs/shells.hpp"
#include "mcp/tool_catalog.hpp"
#include "qv_mcp/options.hpp"

namespace qvtest::mcp_man_page_test {
namespace {

const std::string kPage = std::string(QV_GENERATED_SHARE_DIR) + "/man/man1/qv-mcp.1";

// Looks for the exact markup that bold() makes, so a name that appears only in some other form
// does not count. The loop adds the option table's rows to the two names listed by hand.
TEST(McpManPage, DocumentsEveryOptionAndTool) {
  const std::string page = read_file(kPage);
  // read_file returns an empty string for a missing page; stopping here gives one failure with the
  // path, not one for each name.
  ASSERT_FALSE(page.empty()) << kPage;
  std::vector<std::string> options = {"help", "version"};
  for (const qv::FlagSpec& row : qv::mcp::server_tree().program.options) options.emplace_back(row.name);
  for (const std::string& option : options) {
    EXPECT_NE(page.find(qv::docgen::bold("--" + option)), std::string::npos) << option;
  }
  for (const qv::mcp::Tool& tool : qv::mcp::all_tools()) {
    EXPECT_NE(page.find(qv::docgen::bold(tool.name)), std::string::npos) << tool.name;
  }
}

TEST(McpManPage, IsLintClean) { expect_lint_clean(kPage); }

}  // namespace
}  // namespace qvtest::mcp_man_page_test
