#include "engine/session.hpp"

#include <cerrno>
#include <chrono>
#include <new>
#include <utility>
#include <vector>

#include "commands/command_tree.hpp"
#include "commands/request_plan.hpp"
#include "commands/run_options.hpp"
#include "commands/secret_members.hpp"
#include "engine/api_key.hpp"
#include "engine/json_file.hpp"
#include "engine/retry_backoff.hpp"
#include "http/request_sender.hpp"
#include "net/port_discovery.hpp"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// QV_IPC_SOCKET when set and not empty, else the world's default path.
std::string_view ipc_socket_path(const World& world) {
  if (const auto path = world.env("QV_IPC_SOCKET"); path && !path->empty()) return *path;
  return world.ipc_socket_path;
}

constexpr std::chrono::milliseconds kLookupWaitMargin{250};

std::string ms_since(Clock::time_point start) { return std::to_string(elapsed_ms(start)) + " ms"; }

// A plan whose body may come from --json-file: the file is read where --json-data would be, and
// a text too large for memory is reported as that file's failure, not as an internal error.
PlanResult plan_with_json_file(const Invocation& inv, const Cli& cli, const World& world, const DebugTrace& trace) {
  const JsonFileReader reader = [&](std::string_view path) {
    Result<JsonFileContent, BuildFailure> content = read_json_file(path, world.in_fd);
    if (content) trace.line("--json-file: " + std::to_string(content.value().size) + " bytes");
    return content;
  };
  if (!cli.json_file) return plan_request(inv, cli);
  try {
    return plan_request(inv, cli, reader);
  } catch (const std::bad_alloc&) {
    return json_file_failure(*cli.json_file, ENOMEM);
  }
}

}  // namespace

Session::Session(const World& world, DebugTrace trace, SessionOptions options)
    : world_(world), trace_(std::move(trace)), options_(options) {}

Outcome Session::perform(std::span<const std::string_view> words, const DebugTrace* trace) {
  ParseResult parsed = parse_command_line(words, kProgramName);
  if (Display* display = std::get_if<Display>(&parsed)) return Outcome::shown(std::move(*display));
  return perform(std::get<Invocation>(parsed), trace);
}

Outcome Session::perform(const Invocation& inv, const DebugTrace* trace, int stop_fd) {
  const DebugTrace& t = trace != nullptr ? *trace : trace_;
  const Cli cli = run_options(inv);
  return cli.dry_run ? dry_run(inv, cli, t) : send(inv, cli, t, stop_fd);
}

// The port comes before any command-specific work, so a missing port is always what is reported.
// With --wait, a socket that is missing, refused or silent is asked again until the time is spent.
// A port found without --port is kept for the operations that follow; operations that need it
// while it is being looked for wait for that look-up and share its answer.
Session::PortFound Session::find_port(const Cli& cli, RetryBackoff& backoff, const DebugTrace& trace) {
  const auto start = Clock::now();
  if (cli.port) {
    const PortDiscovery found = discover_port(cli.port, std::nullopt, {});
    for (const std::string& note : found.notes) trace.line("port discovery: " + note);
    trace.line("port discovery: took " + ms_since(start));
    return {cli.port, false};
  }
  for (;;) {
    const std::chrono::milliseconds limit = backoff.try_limit(world_.ipc_limit);
    const auto look_up = [&] {
      return discover_port(std::nullopt, world_.env("QV_PORT"), ipc_socket_path(world_), limit);
    };
    // Another operation's look-up takes at most its two socket limits; a little more is allowed
    // for the scheduling of the threads.
    const SharedPortLookup::Answer answer = port_lookup_.ask(look_up, 2 * limit + kLookupWaitMargin);
    if (answer.known) return {answer.found.port, true};
    const PortDiscovery& found = answer.found;
    if (answer.shared) trace.line("port discovery: the answer of the look-up already under way:");
    for (const std::string& note : found.notes) trace.line("port discovery: " + note);
    if (found.port || !found.may_pass_later || !backoff.pause()) {
      trace.line("port discovery: took " + ms_since(start));
      return {found.port, true, found.asked_socket};
    }
    trace.line("port discovery: trying again (--wait)");
  }
}

// The application restarted on another port: the port is looked for again and, when another
// one is found, the request goes there once (the Host header names the new port). The same
// port again, or none, keeps the refusal; the next operation looks once more.
RequestOutcome Session::send_after_restart(const Cli& cli, const RequestPlan& plan,
                                           const std::optional<std::string>& api_key, const HttpClient& client,
                                           std::uint16_t refused_port, RequestOutcome refused, RetryBackoff& backoff,
                                           const DebugTrace& trace) {
  port_lookup_.forget(refused_port);
  const PortFound again = find_port(cli, backoff, trace);
  if (!again.port || *again.port == refused_port) {
    if (again.port) port_lookup_.forget(*again.port);
    return refused;
  }
  trace.line("connection refused on port " + std::to_string(refused_port) + "; the application now listens on " +
             std::to_string(*again.port) + ", sending there");
  auto built = build_request(std::to_string(*again.port), plan, api_key);
  if (std::holds_alternative<RequestFailure>(built)) return refused;  // the same plan and key built before
  RequestOutcome request = send_request(client, *again.port, std::get<Request>(built));
  if (request.refused()) port_lookup_.forget(*again.port);
  return request;
}

Outcome Session::send(const Invocation& inv, const Cli& cli, const DebugTrace& trace, int stop_fd) {
  RetryBackoff backoff(cli.wait);
  const PortFound port = find_port(cli, backoff, trace);
  if (!port.port) return Outcome::failed(Failure{NoPort{std::string(ipc_socket_path(world_)), port.asked_socket}});

  const std::optional<std::string> api_key = resolve_api_key(cli.api_key, world_.env("QV_API_KEY"));
  HttpClient client = make_http_client(cli.timeout);
  client.stop_fd = stop_fd;
  if (trace.on()) client.trace = [&trace](std::string_view text) { trace.line(text); };

  const auto plan_start = Clock::now();
  PlanResult plan = plan_with_json_file(inv, cli, world_, trace);
  if (BuildFailure* failure = std::get_if<BuildFailure>(&plan)) return Outcome::failed(std::move(*failure));
  trace.line("request planned in " + ms_since(plan_start));

  auto built = build_request(std::to_string(*port.port), std::get<RequestPlan>(plan), api_key);
  if (auto* stopped = std::get_if<RequestFailure>(&built)) return Outcome::failed(Failure{std::move(*stopped)});
  const Request& wire = std::get<Request>(built);

  // Only a refused connection is tried again: not a byte of the request has left then.
  // Under --wait, connecting is part of waiting for the application: it ends with the wait.
  const auto attempt = [&] {
    if (client.limit) client.connect_limit = backoff.try_limit(*client.limit);
    return send_request(client, *port.port, wire);
  };
  RequestOutcome request = attempt();
  while (request.refused() && backoff.pause()) {
    trace.line("connection refused, trying again (--wait)");
    request = attempt();
  }
  if (request.refused() && port.from_discovery && options_.rediscover_after_refusal) {
    request = send_after_restart(cli, std::get<RequestPlan>(plan), api_key, client, *port.port, std::move(request),
                                 backoff, trace);
  }
  Outcome out = from_request(std::move(request));
  // --fail: an error status ends the run with its own exit status and line.
  if (!cli.fail || !out.is_http_error()) return out;
  out.exit_status = Exit::http_error;
  return out;
}

// --dry-run: everything up to sending, then the request's bytes on stdout instead. The IPC
// socket is not asked: the Host port is --port or QV_PORT when given, else the word PORT.
Outcome Session::dry_run(const Invocation& inv, const Cli& cli, const DebugTrace& trace) const {
  std::string port = "PORT";
  if (cli.port) {
    port = std::to_string(*cli.port);
  } else if (const auto env = world_.env("QV_PORT")) {
    if (const auto parsed = parse_port_text(*env)) port = std::to_string(*parsed);
  }
  PlanResult plan = plan_with_json_file(inv, cli, world_, trace);
  if (BuildFailure* failure = std::get_if<BuildFailure>(&plan)) return Outcome::failed(std::move(*failure));
  RequestPlan& request = std::get<RequestPlan>(plan);
  const std::optional<std::string> api_key = resolve_api_key(cli.api_key, world_.env("QV_API_KEY"));
  std::string head;
  {
    auto built = build_request(port, request, api_key);
    if (auto* stopped = std::get_if<RequestFailure>(&built)) return Outcome::failed(Failure{std::move(*stopped)});
    head = std::get<Request>(built).shown_head();
  }
  // The body as shown keeps secret members out of sight; Content-Length stays the real body's.
  // It takes the body's place as it is written, so a large body is not held twice; memory that
  // runs out for it is that input's failure, as when it was read.
  try {
    ByteBuffer shown;
    shown.reserve(head.size() + (request.body ? request.body->size() : 0));
    shown.append(head);
    if (request.body) append_redacted_body(shown, std::move(*request.body));
    return Outcome::text(std::move(shown));
  } catch (const std::bad_alloc&) {
    if (!cli.json_file) throw;
    return Outcome::failed(json_file_failure(*cli.json_file, ENOMEM));
  }
}

}  // namespace qv
