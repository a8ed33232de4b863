#include "fuzz/fuzz_support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>
#include <unistd.h>

namespace qvfuzz {

void require(bool holds, std::string_view what, std::string_view detail) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::vector<Leaf> leaf_commands(const qv::CommandSpec& root) {
  std::vector<Leaf> leaves;
  for (const qv::CommandSpec& group : root.subcommands) {
    if (!group.is_group()) {
      leaves.push_back({&group, &group});
      continue;
    }
    for (const qv::CommandSpec& sub : group.subcommands) {
      leaves.push_back({&group, &sub});
    }
  }
  return leaves;
}

std::size_t json_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::vector<std::string_view> nul_separated_args(std::string_view input) {
  std::vector<std::string_view> args;
  if (input.empty()) return args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

Capture::Capture() : file_(std::tmpfile()) { require(file_ != nullptr, "no temporary file"); }

int Capture::fd() const { return fileno(file_); }

void Capture::clear() const { require(::ftruncate(fd(), 0) == 0 && ::lseek(fd(), 0, SEEK_SET) == 0, "cannot empty"); }

std::string Capture::read() const {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd(), buffer, sizeof buffer, at);
    require(n >= 0, "cannot read the capture");
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace qvfuzz
