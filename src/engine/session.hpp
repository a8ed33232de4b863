#pragma once
// A session performs operations: what one run of the program does, short of printing, as a call
// that can be made many times in one process, from several threads at once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/parser.hpp"
#include "commands/run_options.hpp"
#include "engine/debug_trace.hpp"
#include "engine/outcome.hpp"
#include "engine/shared_port_lookup.hpp"
#include "engine/world.hpp"

namespace qv {

struct SessionOptions {
  // A connection refused on a port the session found itself makes it look for the port again
  // (the application restarted on another one) and, when that finds another port, send the
  // same request there once: nothing of it left the first time. Off: the port found first is
  // kept for the session's life.
  bool rediscover_after_refusal = false;
};

class Session {
 public:
  // The world must outlive the session. `trace` receives the session's debug lines.
  Session(const World& world, DebugTrace trace, SessionOptions options = {});

  // The words that would follow the program's name on a command line.
  Outcome perform(std::span<const std::string_view> words, const DebugTrace* trace = nullptr);
  // An invocation parsed already; `trace` (default: the session's) gets this operation's lines.
  // `stop_fd`: a descriptor that turns readable when the caller gives up on the operation; its
  // request then ends at once (its outcome is a failure nobody needs to word).
  Outcome perform(const Invocation& inv, const DebugTrace* trace = nullptr, int stop_fd = -1);

 private:
  struct PortFound {
    std::optional<std::uint16_t> port;
    bool from_discovery = false;  // neither --port nor anything the invocation gave
    bool asked_socket = false;    // the IPC socket was asked (and, without a port, did not tell)
  };
  PortFound find_port(const Cli& cli, class RetryBackoff& backoff, const DebugTrace& trace);
  RequestOutcome send_after_restart(const Cli& cli, const RequestPlan& plan, const std::optional<std::string>& api_key,
                                    const HttpClient& client, std::uint16_t refused_port, RequestOutcome refused,
                                    class RetryBackoff& backoff, const DebugTrace& trace);
  Outcome send(const Invocation& inv, const Cli& cli, const DebugTrace& trace, int stop_fd);
  Outcome dry_run(const Invocation& inv, const Cli& cli, const DebugTrace& trace) const;

  const World& world_;
  DebugTrace trace_;
  SessionOptions options_;
  SharedPortLookup port_lookup_;
};

}  // namespace qv
