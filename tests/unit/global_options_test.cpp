// Each global option's row writes its own field: a row without one (or one that writes nothing)
// would accept the option and silently drop it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "commands/run_options.hpp"

namespace qv::global_options_test {
namespace {

Cli cli_of(const std::vector<std::string_view>& args) {
  const ParseResult parsed = parse_command_line(args, "qv-cli");
  if (const auto* display = std::get_if<Display>(&parsed)) ADD_FAILURE() << display->text;
  return run_options(std::get<Invocation>(parsed));
}

// The options only a batch line takes, read from one.
Cli batch_cli_of(const std::vector<std::string_view>& args) {
  const auto parsed = parse_batch_line(args, "qv-cli");
  if (!parsed) {
    ADD_FAILURE() << "not a batch line";
    return {};
  }
  if (const auto* display = std::get_if<Display>(&*parsed)) ADD_FAILURE() << display->text;
  return run_options(std::get<BatchLine>(*parsed));
}

bool batch_only(std::string_view name) { return name == "batch" || name == "jobs" || name == "fail-fast"; }

TEST(GlobalOptions, EveryRowWritesItsField) {
  const Cli plain = cli_of({"status"});
  const Cli plain_batch = batch_cli_of({"--batch=-"});
  for (const FlagSpec& option : global_options()) {
    SCOPED_TRACE(std::string(option.name));
    const std::string flag = "--" + std::string(option.name);
    const bool batch = batch_only(option.name);
    std::vector<std::string_view> args = {batch ? "--batch=-" : "status", flag};
    if (option.kind != FlagKind::Switch) args.push_back(option.kind == FlagKind::Text ? "x" : "7");
    if (option.name == "batch") args.erase(args.begin());
    EXPECT_FALSE(batch ? batch_cli_of(args) == plain_batch : cli_of(args) == plain);
  }
}

}  // namespace
}  // namespace qv::global_options_test
