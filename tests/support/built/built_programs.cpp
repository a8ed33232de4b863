// Compiled once for each kind of test binary, with the paths of the programs that kind runs.
#include "support/built_programs.hpp"

namespace qvtest {

const BuiltPrograms& built_programs() {
  static const BuiltPrograms programs{QV_BUILT_CLI, QV_BUILT_MCP, QV_BUILT_STANDIN, QV_BUILT_HIDDEN_TREE_CLI,
                                      QV_BUILT_SANITIZED != 0};
  return programs;
}

}  // namespace qvtest
