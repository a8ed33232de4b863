#include "qv_mcp/server.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_tree.hpp"
#include "common/argv_secrets.hpp"
#include "engine/debug_trace.hpp"
#include "engine/output_sink.hpp"
#include "engine/session.hpp"
#include "mcp/client_session.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/revisions.hpp"
#include "mcp/server_settings.hpp"
#include "net/line_reader.hpp"
#include "qv_mcp/stdio_channel.hpp"

namespace qv::mcp {

std::string printed_tools(const ServerOptions& options) { return served_tool_list(options).dump(2) + "\n"; }

int serve(const World& world, const ServerOptions& options) {
  std::optional<std::string> seal_key = seal_key_for(options);
  if (!seal_key) {
    return write_output("error: the system's random source gave no key for confirmation questions\n", Exit::failure,
                        OutputSink{world.err_fd, world.err_fd});
  }
  const DebugTrace trace = DebugTrace::from_setting(world.env("QV_DEBUG"), world.err_fd);
  trace.line(std::string(kServerName) + " " + std::string(kVersion));
  // The application may restart on another port while the server runs.
  Session session(world, trace, SessionOptions{.rediscover_after_refusal = true});
  // One client, one output, for the whole run.
  const auto client = std::make_shared<ClientSession>();
  const auto out = std::make_shared<StdioChannel>(world.out_fd);
  {
    // Its destruction, on return or on a throw, waits for the calls in flight and writes their
    // results; the questions still waiting then end unrun, with the client.
    Dispatcher dispatcher(session, options.gating, options.given, result_rules(options, world), std::move(*seal_key));
    LineReader reader(world.in_fd);
    for (;;) {
      const std::optional<InputLine> line = reader.next();
      if (!line) break;
      if (line->too_long) {
        dispatcher.handle_too_long(out);
      } else if (!is_blank_line(line->text)) {
        dispatcher.handle(line->text, client, out);
      }
    }
  }
  return 0;
}

int run_server(int argc, char** argv, const World& world, HttpServing http) {
  const OutputSink sink{world.out_fd, world.err_fd};
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_server_options(args);
  if (const Display* display = std::get_if<Display>(&parsed)) return print_display(*display, sink);
  const ServerOptions& options = std::get<ServerOptions>(parsed);
  // The server holds its own copy now: take the key out of the process list.
  wipe_from_argv(argc, argv, options.secret_values);
  if (options.print_tools) return write_output(printed_tools(options), Exit::ok, sink);
  if (options.http && http != nullptr) return http(world, options);
  return serve(world, options);
}

}  // namespace qv::mcp
