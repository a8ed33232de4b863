// Each global option's row writes its own field: a row without one (or one that writes nothing)
// would accept the option and silently drop it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser.hpp"

namespace qv::global_options_test {
namespace {

Cli cli_of(const std::vector<std::string_view>& args) {
  const ParseResult parsed = parse_command_line(args, "qv-cli");
  if (const auto* display = std::get_if<Display>(&parsed)) ADD_FAILURE() << display->text;
  return std::get<Invocation>(parsed).cli;
}

TEST(GlobalOptions, EveryRowWritesItsField) {
  const Cli plain = cli_of({"status"});
  for (const FlagSpec& option : global_options()) {
    SCOPED_TRACE(std::string(option.name));
    const std::string flag = "--" + std::string(option.name);
    std::vector<std::string_view> args = {"status", flag};
    if (option.kind != FlagKind::Switch) args.push_back(option.kind == FlagKind::Text ? "x" : "7");
    EXPECT_FALSE(cli_of(args) == plain);
  }
}

}  // namespace
}  // namespace qv::global_options_test
