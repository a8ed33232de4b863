#pragma once
// The programs the tests run, as this test binary was linked: the release build's, or the
// instrumented build's (address and undefined-behaviour sanitizers). The test code is compiled
// once and linked into both kinds of test binary, so which programs it starts is known only when
// it runs, from an object file each kind links (built/built_programs.cpp).
//
// Every test file sees this header (the build includes it first), so the names below need no
// include. They are values, not string literals: join them with std::string, not by placing
// literals side by side.

namespace qvtest {

struct BuiltPrograms {
  const char* cli;
  const char* mcp;
  const char* standin;
  const char* hidden_tree_cli;  // the completion entry point over the docs tests' small tree
  bool sanitized;               // the product code is instrumented
};

const BuiltPrograms& built_programs();

// A test that cannot run beside the sanitizers (an address-space limit, a peak-memory figure)
// skips when this is true.
inline bool sanitized_product() { return built_programs().sanitized; }

}  // namespace qvtest

#define QV_CLI_PATH (::qvtest::built_programs().cli)
#define QV_MCP_PATH (::qvtest::built_programs().mcp)
#define QV_STANDIN_PATH (::qvtest::built_programs().standin)
#define QV_HIDDEN_TREE_CLI_PATH (::qvtest::built_programs().hidden_tree_cli)
