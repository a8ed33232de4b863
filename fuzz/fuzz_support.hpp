#pragma once
// What the fuzz targets share: a check that stops the run with a reason, and the command tree
// walked down to its runnable commands.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.hpp"

namespace qvfuzz {

// Aborts (libFuzzer then saves the input) when an invariant does not hold.
void require(bool holds, std::string_view what, std::string_view detail = {});

// Arguments as the command-line targets take them: separated by NUL bytes; no input, none.
std::vector<std::string_view> nul_separated_args(std::string_view input);

// A file the code under test writes into, emptied before each run and read back after.
class Capture {
 public:
  Capture();
  int fd() const;
  void clear() const;
  std::string read() const;

 private:
  std::FILE* file_;
};

// A command that runs: its top-level command and itself (the same entry when it has no subcommands).
struct Leaf {
  const qv::CommandSpec* group;
  const qv::CommandSpec* command;
};

std::vector<Leaf> leaf_commands(const qv::CommandSpec& root);

// The nesting depth of JSON text (brackets outside strings), so checks that recurse can skip
// what is too deep for them.
std::size_t json_depth(std::string_view text);

}  // namespace qvfuzz
