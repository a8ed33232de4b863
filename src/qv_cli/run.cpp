#include "qv_cli/run.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "cli/completion.hpp"
#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "common/argv_secrets.hpp"
#include "engine/debug_trace.hpp"
#include "engine/session.hpp"
#include "qv_cli/batch_run.hpp"
#include "qv_cli/completion_entry.hpp"
#include "qv_cli/report.hpp"

namespace qv {

namespace {

std::string_view program_name(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return kProgramName;
  std::string_view name(argv0);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? kProgramName : name;
}

}  // namespace

int run(int argc, char** argv, const World& world) {
  if (argc > 1 && argv[1] == kCompleteCommand) {  // a shell asks: answered before anything else
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    return answer_completion(args, OutputSink{world.out_fd, world.err_fd});
  }
  const DebugTrace trace = DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd);
  trace.line("qv-cli " + std::string(kVersion));
  const OutputSink sink{world.out_fd, world.err_fd};
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string_view program = program_name(argc > 0 ? argv[0] : nullptr);
  if (auto batch = parse_batch_line(args, program)) {
    if (const Display* display = std::get_if<Display>(&*batch)) return report(Outcome::shown(*display), sink);
    const BatchLine& line = std::get<BatchLine>(*batch);
    wipe_from_argv(argc, argv, line.secret_values);
    return run_batch(line, program, world, trace, sink);
  }
  ParseResult parsed = parse_command_line(args, program);
  if (const Display* display = std::get_if<Display>(&parsed)) return report(Outcome::shown(*display), sink);
  Invocation& inv = std::get<Invocation>(parsed);
  // The run holds its own copies now: take keys and passwords out of the process list.
  wipe_from_argv(argc, argv, inv.secret_values);
  Session session(world, trace);
  return report(session.perform(inv), sink);
}

}  // namespace qv
