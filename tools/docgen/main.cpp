// qv-docgen: writes the man pages and the shell completion files from the command table.
// The build runs it; its output tree mirrors the install prefix:
//   qv-docgen OUTPUT_DIR DATE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "commands/command_tree.hpp"
#include "docgen/command_view.hpp"
#include "docgen/completion_scripts.hpp"
#include "docgen/man_page.hpp"
#include "docgen/mcp_man_page.hpp"

namespace {

// The result of creating the directories is not tested by itself: when the directory is not there,
// the stream fails to open and the check at the end reports it. An existing file is replaced
// whole, and binary mode keeps the line feeds as they are.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes what is still buffered, so a disk that fills up late sets the stream's error
  // state before the test below.
  out.close();
  if (!out) {
    std::cerr << "qv-docgen: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qv-docgen OUTPUT_DIR DATE\n";
    return 2;
  }
  using namespace qv::docgen;
  const std::filesystem::path root = argv[1];
  const std::string program(qv::kProgramName);
  const std::vector<LevelView> levels = command_levels();
  // The chain stops at the first file that cannot be written; those written before it stay in the
  // output tree, and the run returns 1.
  const bool ok = write_file(root / "share/man/man1" / (program + ".1"), man_page(levels, argv[2])) &&
                  write_file(root / "share/bash-completion/completions" / program, bash_completion()) &&
                  write_file(root / "share/zsh/site-functions" / ("_" + program), zsh_completion()) &&
                  write_file(root / "share/fish/vendor_completions.d" / (program + ".fish"), fish_completion()) &&
                  write_file(root / "share/man/man1/qv-mcp.1", mcp_man_page(argv[2]));
  return ok ? 0 : 1;
}
