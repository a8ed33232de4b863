#include "main/entry.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http/output.hpp"
#include "http/port_discovery.hpp"
#include "http/request_sender.hpp"
#include "main/api_key.hpp"
#include "main/dispatcher.hpp"
#include "main/parser.hpp"

namespace qv {

namespace {

std::string_view program_name(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return kProgramName;
  std::string_view name(argv0);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? kProgramName : name;
}

int error_line(std::string_view message, int exit_status) {
  write_all(STDERR_FILENO, "Error: " + std::string(message) + "\n");
  return exit_status;
}

std::optional<std::string_view> env_value(const char* name) {
  if (const char* value = std::getenv(name)) return std::string_view(value);
  return std::nullopt;
}

}  // namespace

int run(int argc, const char* const* argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseResult parsed = parse_command_line(args, program_name(argc > 0 ? argv[0] : nullptr));
  if (const Display* display = std::get_if<Display>(&parsed)) {
    write_all(display->to_stderr ? STDERR_FILENO : STDOUT_FILENO, display->text);
    return display->exit_status;
  }
  const Invocation& inv = std::get<Invocation>(parsed);

  // The port comes before any command-specific work, so a missing port is always what is reported.
  Result<std::uint16_t> port = resolve_port(inv.cli.port, env_value("QV_PORT"));
  if (!port) return error_line(port.error(), 2);

  const std::optional<std::string> api_key = resolve_api_key(inv.cli.api_key, std::getenv("QV_API_KEY"));
  const HttpClient client = make_http_client(inv.cli.timeout);

  DispatchResult plan = plan_request(inv);
  if (const DispatchFailure* failure = std::get_if<DispatchFailure>(&plan)) {
    return error_line(failure->message, failure->exit_status);
  }
  return report_outcome(send_request(client, port.value(), std::get<RequestPlan>(plan), api_key));
}

}  // namespace qv
