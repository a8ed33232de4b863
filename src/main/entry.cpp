#include "main/entry.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "http/output.hpp"
#include "http/port_discovery.hpp"
#include "http/request_sender.hpp"
#include "main/api_key.hpp"
#include "main/debug_trace.hpp"
#include "main/dispatcher.hpp"
#include "main/parser.hpp"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

std::string_view program_name(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return kProgramName;
  std::string_view name(argv0);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? kProgramName : name;
}

// QV_IPC_SOCKET when set and not empty, else the world's default path.
std::string_view ipc_socket_path(const World& world) {
  if (const auto path = world.env("QV_IPC_SOCKET"); path && !path->empty()) return *path;
  return world.ipc_socket_path;
}

// One run, the world and the trace at hand.
class Run {
 public:
  Run(const World& world, DebugTrace trace) : world_(world), trace_(trace) {}

  int operator()(int argc, char** argv) {
    trace_.line("qv-cli " + std::string(kVersion));
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParseResult parsed = parse_command_line(args, program_name(argc > 0 ? argv[0] : nullptr));
    if (const Display* display = std::get_if<Display>(&parsed)) {
      if (display->to_stderr) {
        (void)write_all(world_.err_fd, display->text);
        return display->exit_status;
      }
      // Help or version that cannot be written fails like any other lost output.
      return write_output(world_.out_fd, world_.err_fd, display->text, display->exit_status);
    }
    const Invocation& inv = std::get<Invocation>(parsed);

    // The port comes before any command-specific work, so a missing port is always what is reported.
    const auto port_start = Clock::now();
    const PortDiscovery found = discover_port(inv.cli.port, world_.env("QV_PORT"), ipc_socket_path(world_));
    for (const std::string& note : found.notes) trace_.line("port discovery: " + note);
    trace_.line("port discovery: took " + std::to_string(elapsed_ms(port_start)) + " ms");
    if (!found.port) return error_line(kPortNotFoundMessage, 2);

    const std::optional<std::string> api_key = resolve_api_key(inv.cli.api_key, world_.env("QV_API_KEY"));
    HttpClient client = make_http_client(inv.cli.timeout);
    if (trace_.on()) client.trace = [this](std::string_view text) { trace_.line(text); };

    DispatchResult plan = plan_request(inv);
    if (const DispatchFailure* failure = std::get_if<DispatchFailure>(&plan)) {
      return error_line(failure->message, failure->exit_status);
    }
    return report_outcome(send_request(client, *found.port, std::get<RequestPlan>(plan), api_key),
                          world_.out_fd, world_.err_fd);
  }

 private:
  int error_line(std::string_view message, int exit_status) const {
    (void)write_all(world_.err_fd, "Error: " + std::string(message) + "\n");
    return exit_status;
  }

  const World& world_;
  DebugTrace trace_;
};

}  // namespace

int run(int argc, char** argv, const World& world) {
  return Run(world, DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd))(argc, argv);
}

}  // namespace qv
