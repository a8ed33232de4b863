#pragma once
// Whole runs of qv-cli inside the test process, through a World made for the test. Header-only:
// the tests that use it link the core themselves.
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "qv_cli/run.hpp"

namespace qvtest {

// A world whose environment holds `env`'s variables only (`env` must outlive it) and no
// descriptors; `read`, when given, is set once any variable is asked for.
inline qv::World world_of(const std::map<std::string, std::string>& env,
                          std::string_view socket_path = "/tmp/qv-no-such-dir/default.sock", bool* read = nullptr) {
  return qv::World{[&env, read](const char* name) -> std::optional<std::string_view> {
                     if (read != nullptr) *read = true;
                     const auto it = env.find(name);
                     if (it == env.end()) return std::nullopt;
                     return std::string_view(it->second);
                   },
                   socket_path, -1, -1, -1};
}

struct InProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// One run of "qv-cli" `args` in `world`: its exit status and what it wrote to stderr, and to
// stdout unless `out_fd` says where that goes. The output is read once the run has returned.
inline InProcessResult run_in_process(std::vector<std::string> args, qv::World world,
                                      std::optional<int> out_fd = std::nullopt) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (!out_fd) {
    EXPECT_EQ(::pipe(out_pipe), 0);
  }
  EXPECT_EQ(::pipe(err_pipe), 0);
  world.out_fd = out_fd ? *out_fd : out_pipe[1];
  world.err_fd = err_pipe[1];
  args.insert(args.begin(), "qv-cli");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  InProcessResult result;
  result.status = qv::run(static_cast<int>(argv.size()), argv.data(), world);
  for (auto [pipe, text] : {std::pair{out_pipe, &result.out}, std::pair{err_pipe, &result.err}}) {
    if (pipe[0] < 0) continue;
    ::close(pipe[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
      text->append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
  }
  return result;
}

}  // namespace qvtest
