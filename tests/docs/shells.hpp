#pragma once
// Running the completion scripts in the real shells, and the other programs the page tests use.
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace qvtest {

// The full path of a program found on PATH.
std::optional<std::string> find_program(const std::string& name);

// `name` found on PATH run with `argv`; a result that fails and says why when it is not there.
ProcessResult run_tool(const std::string& name, const std::vector<std::string>& argv, const Env& env = {});

// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// A man page passes mandoc's and groff's checks without a word on either output.
void expect_lint_clean(const std::string& page);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& text) const;  // returns the file's path

 private:
  std::string path_;
};

enum class Shell { Bash, Zsh, Fish };
std::string shell_name(Shell shell);
inline void PrintTo(Shell shell, std::ostream* out) { *out << shell_name(shell); }

// Where each shell's completion file lies under a tree laid out like the install prefix.
std::string completion_path(Shell shell, const std::string& share_dir);

// The words the shell offers at the end of each command line (typed up to the cursor), with
// `--name=`, a leading `~/` and a directory's trailing '/' taken off so the three shells compare
// alike. File
// names are completed in `dir`. The scripts ask the qv-cli found first on PATH: the one in
// `program_dir`, the built one by default. The shell's home directory is `home`, an empty one by
// default. Fails the current test when the shell does not run.
std::vector<std::set<std::string>> offered_words(Shell shell, const std::string& completion,
                                                 const std::vector<std::string>& lines, const std::string& dir,
                                                 const std::string& program_dir = {}, const std::string& home = {});

std::set<std::string> words_of(const std::string& text);  // split at blanks

// The environment a shell under test runs in: `home` for the state it keeps, a plain terminal,
// UTF-8, and PATH with `program_dir` (the built qv-cli's by default) before the test's own.
Env shell_env(const std::string& home, const std::string& program_dir = {});

}  // namespace qvtest
