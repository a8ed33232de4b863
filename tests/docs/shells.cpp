/*
 * Finds programs on PATH, runs them, and turns what they print into values or test failures. The
 * longest path is offered_words: it finds the shell, writes the command lines to a scratch
 * directory, runs that shell's driver script in the environment from shell_env, and parses one
 * output row for each command line. The lint check goes through run_tool, where a missing program
 * becomes a result with a message in err, not an exception.
 */
#include "docs/shells.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/process.hpp"

namespace qvtest {

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry means the current directory: with "/usr/bin::/bin" the second candidate is
    // "./name". The first hit wins, so PATH order decides.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

ProcessResult run_tool(const std::string& name, const std::vector<std::string>& argv, const Env& env) {
  const std::optional<std::string> program = find_program(name);
  if (!program) {
    ProcessResult missing;
    // This text alone fails expect_lint_clean, which wants err empty.
    missing.err = name + " is not installed (scripts/install-deps.sh installs it)";
    return missing;
  }
  return run_process(*program, argv, env);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // When the file cannot be opened, this inserts nothing and only sets a fail bit on `text`, so an
  // unreadable file and an empty one look the same to the caller.
  text << in.rdbuf();
  return text.str();
}

void expect_lint_clean(const std::string& page) {
  const ProcessResult mandoc = run_tool("mandoc", {"mandoc", "-T", "lint", "-W", "warning", page});
  // The exit code is not enough, since a warning may be printed by a run that still exits 0; both
  // streams must be empty too.
  EXPECT_TRUE(mandoc.exited() && mandoc.exit_code == 0 && mandoc.out.empty() && mandoc.err.empty())
      << mandoc.describe();
  const ProcessResult groff = run_tool("groff", {"groff", "-t", "-man", "-ww", "-z", page});
  EXPECT_TRUE(groff.exited() && groff.exit_code == 0 && groff.out.empty() && groff.err.empty()) << groff.describe();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-docgen-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and `pattern` holds the
  // real name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in `ec`, which is ignored, because throwing
  // from a destructor would end the test program.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
  const std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is in the file before its
  // path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

std::string shell_name(Shell shell) {
  switch (shell) {
    case Shell::Bash: return "bash";
    case Shell::Zsh: return "zsh";
    case Shell::Fish: return "fish";
  }
  return "?";
}

// Each file lies two directories below share_dir; offered_words climbs back up by that depth, so
// change them together.
std::string completion_path(Shell shell, const std::string& share_dir) {
  switch (shell) {
    case Shell::Bash: return share_dir + "/bash-completion/completions/qv-cli";
    case Shell::Zsh: return share_dir + "/zsh/site-functions/_qv-cli";
    case Shell::Fish: return share_dir + "/fish/vendor_completions.d/qv-cli.fish";
  }
  return {};
}

std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

Env shell_env(const std::string& home, const std::string& program_dir) {
  const char* path = std::getenv("PATH");
  return {{"HOME", home},
          {"TERM", "vt100"},
          {"LC_ALL", "C.UTF-8"},
          {"PATH", (program_dir.empty() ? std::filesystem::path(QV_CLI_PATH).parent_path().string() : program_dir) +
                       ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
}

std::vector<std::set<std::string>> offered_words(Shell shell, const std::string& completion,
                                                 const std::vector<std::string>& lines, const std::string& dir,
                                                 const std::string& program_dir, const std::string& home) {
  const std::optional<std::string> program = find_program(shell_name(shell));
  if (!program) {
    ADD_FAILURE() << shell_name(shell) << " is not installed (scripts/install-deps.sh installs it)";
    return {};
  }
  TempDir scratch;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string lines_file = scratch.write("lines", text);
  const std::string drivers = QV_DOCGEN_TEST_DIR;
  std::vector<std::string> argv;
  switch (shell) {
    case Shell::Bash: argv = {"bash", drivers + "/complete_bash.sh", completion, lines_file, dir}; break;
    case Shell::Zsh:
      argv = {"zsh",      "-f", drivers + "/complete_zsh.zsh", std::filesystem::path(completion).parent_path().string(),
              lines_file, dir};
      break;
    case Shell::Fish: argv = {"fish", drivers + "/complete_fish.fish", lines_file, dir}; break;
  }
  // The shells keep their own state under HOME; give them an empty one. fish finds the file
  // as installed: under a data directory, for a command on PATH.
  const std::filesystem::path share = std::filesystem::path(completion).parent_path().parent_path().parent_path();
  Env env = shell_env(home.empty() ? scratch.path() : home, program_dir);
  env["XDG_DATA_DIRS"] = share.string();
  const ProcessResult result = run_process(*program, argv, env, std::chrono::seconds(120));
  if (!result.exited() || result.exit_code != 0) {
    ADD_FAILURE() << shell_name(shell) << " did not complete: " << result.describe();
    return {};
  }
  std::vector<std::set<std::string>> offered;
  std::istringstream out(result.out);
  // A blank row still adds an empty set, which keeps the results in step with `lines`.
  for (std::string row; std::getline(out, row);) {
    std::set<std::string> words;
    for (std::string word : words_of(row)) {
      // The order of these cuts matters: "--file=~/docs/" becomes "~/docs/", then "~/docs", then
      // "docs". A lone "/" is kept by the size check.
      if (word.starts_with("--") && word.find('=') != std::string::npos) word.erase(0, word.find('=') + 1);
      if (word.size() > 1 && word.back() == '/') word.pop_back();
      if (word.starts_with("~/")) word.erase(0, 2);
      words.insert(word);
    }
    offered.push_back(words);
  }
  // Callers match results to lines by index, so a missing or extra row would shift the rest; the
  // whole answer is dropped instead.
  if (offered.size() != lines.size()) {
    ADD_FAILURE() << shell_name(shell) << " answered " << offered.size() << " lines for " << lines.size() << ":\n"
                  << result.describe();
    return {};
  }
  return offered;
}

}  // namespace qvtest
