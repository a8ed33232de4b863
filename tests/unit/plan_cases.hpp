#pragma once
// Command line in, request plan out: the table-of-cases harness every command group's tests use.
// A case names the method, path and exact body, or (method empty) the local failure message
// and exit status.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "commands/request_plan.hpp"
#include "qv_cli/failure_words.hpp"

namespace qv {

struct PlanCase {
  std::vector<std::string> args;
  std::string method;  // empty: a local failure is expected
  std::string path;
  std::optional<std::string> body;  // the exact body (nullopt: none), or the failure message
  int exit_status = 2;              // for failures
};

inline void PrintTo(const PlanCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }

// What the parser shows instead of running (help, version, a usage error); a run fails the test.
inline Display display_of(const std::vector<std::string>& args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  ParseResult parsed = parse_command_line(views, "qv-cli");
  if (auto* d = std::get_if<Display>(&parsed)) return *d;
  ADD_FAILURE() << "parser accepted " << testing::PrintToString(args);
  return {};
}

inline void expect_plan(const PlanCase& c) {
  std::vector<std::string_view> views(c.args.begin(), c.args.end());
  ParseResult parsed = parse_command_line(views, "qv-cli");
  if (auto* d = std::get_if<Display>(&parsed)) FAIL() << "parser refused: " << d->text;
  const PlanResult result = plan_request(std::get<Invocation>(parsed));
  if (c.method.empty()) {
    ASSERT_TRUE(std::holds_alternative<BuildFailure>(result))
        << "expected a failure, got body " << std::get<RequestPlan>(result).body.value_or("<none>");
    EXPECT_EQ(command_line_words(std::get<BuildFailure>(result)), *c.body);
    EXPECT_EQ(exit_status_of(std::get<BuildFailure>(result)), c.exit_status);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<RequestPlan>(result)) << command_line_words(std::get<BuildFailure>(result));
  const RequestPlan& p = std::get<RequestPlan>(result);
  EXPECT_EQ(p.method, c.method);
  EXPECT_EQ(p.path, c.path);
  EXPECT_EQ(p.body, c.body);
}

}  // namespace qv
