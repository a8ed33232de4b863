#include "app/run.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/output.hpp"
#include "net/port_discovery.hpp"
#include "http/request_sender.hpp"
#include "app/api_key.hpp"
#include "app/argv_secrets.hpp"
#include "app/debug_trace.hpp"
#include "commands/request_plan.hpp"
#include "app/json_file.hpp"
#include "cli/parser.hpp"
#include "app/retry_backoff.hpp"
#include "commands/body_rules.hpp"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// --fail: an answer with an HTTP status of 400 or more ends the run with this status.
constexpr int kExitHttpError = 3;
constexpr unsigned kFirstErrorStatus = 400;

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

std::string ms_since(Clock::time_point start) { return std::to_string(elapsed_ms(start)) + " ms"; }

// A shown request keeps secret flag values out of its body too: each `"<key>":<value>` member
// that a secret flag wrote (login's apiKey, a proxy password) shows <redacted> as its value.
// Content-Length stays that of the real body.
void redact_secret_members(std::string& wire, const Invocation& inv) {
  const std::size_t body_start = wire.find("\r\n\r\n");
  if (body_start == std::string::npos) return;
  const std::string redacted = write_json(Json(std::string(kRedactedKey)));
  for (std::size_t i = 0; i < inv.command->flags.size(); ++i) {
    const FlagSpec& flag = inv.command->flags[i];
    const Json* value = inv.flags.get(i);
    const std::string json_key = flag_json_key(flag);
    if (!flag.secret || json_key.empty() || value == nullptr) continue;
    const std::string key = write_json(Json(json_key)) + ":";
    const std::string member = key + write_json(*value);
    for (std::size_t at = wire.find(member, body_start); at != std::string::npos;
         at = wire.find(member, at + key.size() + redacted.size())) {
      wire.replace(at, member.size(), key + redacted);
    }
  }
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
      return write_output(display->text, display->exit_status, sink());
    }
    Invocation& inv = std::get<Invocation>(parsed);
    // The run holds its own copies now: take keys and passwords out of the process list.
    wipe_from_argv(argc, argv, inv.secret_values);

    if (inv.cli.json_file) {
      Result<std::string> text = read_json_file(*inv.cli.json_file, world_.in_fd);
      if (!text) return error_line(text.error(), 2);
      trace_.line("--json-file: " + std::to_string(text.value().size()) + " bytes");
      inv.cli.json_data = std::move(text.value());
    }
    return inv.cli.dry_run ? dry_run(inv) : send(inv);
  }

 private:
  OutputSink sink() const { return OutputSink{world_.out_fd, world_.err_fd}; }

  int error_line(std::string_view message, int exit_status) const {
    (void)write_all(world_.err_fd, "Error: " + std::string(message) + "\n");
    return exit_status;
  }

  // The port comes before any command-specific work, so a missing port is always what is reported.
  // With --wait, a socket that is missing, refused or silent is asked again until the time is spent.
  std::optional<std::uint16_t> find_port(const Invocation& inv, Patience& patience) const {
    const auto start = Clock::now();
    for (;;) {
      const PortDiscovery found = discover_port(inv.cli.port, world_.env("QV_PORT"), ipc_socket_path(world_));
      for (const std::string& note : found.notes) trace_.line("port discovery: " + note);
      if (found.port || !found.may_pass_later || !patience.pause()) {
        trace_.line("port discovery: took " + ms_since(start));
        return found.port;
      }
      trace_.line("port discovery: trying again (--wait)");
    }
  }

  int send(const Invocation& inv) const {
    Patience patience(inv.cli.wait);
    const std::optional<std::uint16_t> port = find_port(inv, patience);
    if (!port) return error_line(kPortNotFoundMessage, 2);

    const std::optional<std::string> api_key = resolve_api_key(inv.cli.api_key, world_.env("QV_API_KEY"));
    HttpClient client = make_http_client(inv.cli.timeout);
    if (trace_.on()) client.trace = [this](std::string_view text) { trace_.line(text); };

    const auto plan_start = Clock::now();
    DispatchResult plan = plan_request(inv);
    if (const DispatchFailure* failure = std::get_if<DispatchFailure>(&plan)) {
      return error_line(failure->message, failure->exit_status);
    }
    trace_.line("request planned in " + ms_since(plan_start));

    // Only a refused connection is tried again: not a byte of the request has left then.
    RequestOutcome outcome = send_request(client, *port, std::get<RequestPlan>(plan), api_key);
    while (outcome.refused && patience.pause()) {
      trace_.line("connection refused, trying again (--wait)");
      outcome = send_request(client, *port, std::get<RequestPlan>(plan), api_key);
    }
    const int status = report_outcome(outcome, sink());
    if (status != 0 || !inv.cli.fail || outcome.status < kFirstErrorStatus) return status;
    std::string line = "HTTP status " + std::to_string(outcome.status);
    if (!outcome.reason.empty()) line += " " + outcome.reason;
    return error_line(line, kExitHttpError);
  }

  // --dry-run: everything up to sending, then the request's bytes on stdout instead. The IPC
  // socket is not asked: the Host port is --port or QV_PORT when given, else the word PORT.
  int dry_run(const Invocation& inv) const {
    std::string port = "PORT";
    if (inv.cli.port) {
      port = std::to_string(*inv.cli.port);
    } else if (const auto env = world_.env("QV_PORT")) {
      if (const auto parsed = parse_port_text(*env)) port = std::to_string(*parsed);
    }
    DispatchResult plan = plan_request(inv);
    if (const DispatchFailure* failure = std::get_if<DispatchFailure>(&plan)) {
      return error_line(failure->message, failure->exit_status);
    }
    const std::optional<std::string> api_key = resolve_api_key(inv.cli.api_key, world_.env("QV_API_KEY"));
    RequestOutcome shown = render_request(port, std::get<RequestPlan>(plan), api_key);
    if (shown.failed) return report_outcome(shown, sink());
    std::string wire(shown.text.view());
    redact_secret_members(wire, inv);
    return write_output(wire, 0, sink());
  }

  const World& world_;
  DebugTrace trace_;
};

}  // namespace

int run(int argc, char** argv, const World& world) {
  return Run(world, DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd))(argc, argv);
}

}  // namespace qv
