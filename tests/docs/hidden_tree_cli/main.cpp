// qv-cli's completion entry point over the small tree of docs/hidden_tree.hpp. The completion
// scripts run it under the name qv-cli to show what they do with hidden options and aliases.
#include <string_view>
#include <vector>

#include "cli/completion.hpp"
#include "docs/hidden_tree.hpp"
#include "qv_cli/completion_entry.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1] != qv::kCompleteCommand) return 2;
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  return qv::answer_completion(args, qv::OutputSink{}, qvtest::hidden_tree());
}
