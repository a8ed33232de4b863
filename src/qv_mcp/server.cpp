#include "qv_mcp/server.hpp"

#include <string>
#include <vector>

#include "commands/command_tree.hpp"
#include "common/argv_secrets.hpp"
#include "engine/api_key.hpp"
#include "engine/debug_trace.hpp"
#include "engine/output_sink.hpp"
#include "engine/session.hpp"
#include "net/line_reader.hpp"
#include "qv_mcp/dispatcher.hpp"
#include "qv_mcp/request_state.hpp"
#include "qv_mcp/revisions.hpp"

namespace qv::mcp {

std::string printed_tools(const ServerOptions& options) {
  Json list = tool_list(options.gating);
  announce_result_budget(list, options.max_result_chars);
  return list.dump(2) + "\n";
}

int serve(const World& world, const ServerOptions& options) {
  // The key that seals confirmation questions lives only in this process: a state made by
  // another run never verifies.
  std::string seal_key;
  if (options.gating.confirm_destructive) {
    seal_key = fresh_seal_key();
    if (seal_key.empty()) {
      return write_output("error: the system's random source gave no key for confirmation questions\n", Exit::failure,
                          OutputSink{world.err_fd, world.err_fd});
    }
  }
  const DebugTrace trace = DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd);
  trace.line(std::string(kServerName) + " " + std::string(kVersion));
  // The application may restart on another port while the server runs.
  Session session(world, trace, SessionOptions{.rediscover_after_refusal = true});
  ResponseWriter out(world.out_fd);
  // Its destruction, on return or on a throw, waits for the calls in flight and writes their results.
  // The key every call sends is masked wherever a result would show it.
  const std::optional<Json>& key_option = options.given[*global_option_named("api-key")];
  const std::optional<std::string> key = resolve_api_key(
      key_option ? std::optional<std::string>(key_option->get<std::string>()) : std::nullopt, world.env("QV_API_KEY"));
  Dispatcher dispatcher(session, out, options.gating, options.given,
                        ResultRules{.max_chars = options.max_result_chars, .key = key.value_or("")},
                        std::move(seal_key));
  LineReader reader(world.in_fd);
  for (;;) {
    const std::optional<InputLine> line = reader.next();
    if (!line) break;
    if (line->too_long) {
      dispatcher.handle_too_long();
    } else if (!is_blank_line(line->text)) {
      dispatcher.handle_line(line->text);
    }
  }
  return 0;
}

int run_server(int argc, char** argv, const World& world) {
  const OutputSink sink{world.out_fd, world.err_fd};
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_server_options(args);
  if (const Display* display = std::get_if<Display>(&parsed)) return print_display(*display, sink);
  const ServerOptions& options = std::get<ServerOptions>(parsed);
  // The server holds its own copy now: take the key out of the process list.
  wipe_from_argv(argc, argv, options.secret_values);
  if (options.print_tools) return write_output(printed_tools(options), Exit::ok, sink);
  return serve(world, options);
}

}  // namespace qv::mcp
