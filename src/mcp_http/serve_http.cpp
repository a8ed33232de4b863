// The HTTP run as a process sees it: what it says on stderr, and how it ends.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "commands/command_tree.hpp"
#include "engine/output_sink.hpp"
#include "mcp/revisions.hpp"
#include "mcp_http/http_server.hpp"

namespace qv::mcp_http {

namespace {

std::string start_failure_words(const StartFailure& failure) {
  const std::string where = url_host(failure.host) + ":" + std::to_string(failure.port);
  switch (failure.kind) {
    case StartFailure::Kind::no_token_off_loopback:
      return "--no-token is only for a loopback address (127.0.0.1 or [::1]): other machines can reach " +
             url_host(failure.host);
    case StartFailure::Kind::token_needed_off_loopback:
      return "serving at " + url_host(failure.host) +
             ", which other machines can reach, needs the bearer token set in QV_MCP_TOKEN";
    case StartFailure::Kind::empty_token: return "QV_MCP_TOKEN is set but empty";
    case StartFailure::Kind::no_random: return "the system's random source gave no secret to start with";
    case StartFailure::Kind::cannot_bind: return "cannot serve at " + where + ": " + std::strerror(failure.error);
  }
  return "cannot start";
}

// SIGINT and SIGTERM are taken by the thread that waits for them, so every thread started
// after this leaves them blocked. One that was ignored when the program started stays ignored.
struct EndingSignals {
  sigset_t set;
  bool any = false;
};

EndingSignals ending_signals() {
  EndingSignals ending;
  sigemptyset(&ending.set);
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      sigaddset(&ending.set, signal_number);
      ending.any = true;
    }
  }
  return ending;
}

}  // namespace

int serve_http(const World& world, const mcp::ServerSettings& settings, const HttpEndpoint& endpoint) {
  const OutputSink err{world.err_fd, world.err_fd};
  const std::string name(mcp::kServerName);
  const EndingSignals ending = ending_signals();
  sigset_t previous_mask;
  ::pthread_sigmask(SIG_BLOCK, &ending.set, &previous_mask);
  int signal_number = 0;
  {
    auto started = HttpServer::start(world, settings, endpoint);
    if (const StartFailure* failed = std::get_if<StartFailure>(&started)) {
      ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
      return write_output(name + ": " + start_failure_words(*failed) + "\n", Exit::usage, err);
    }
    const HttpServer& server = *std::get<std::unique_ptr<HttpServer>>(started);
    // The first line names the real address, so a script that asked for port 0 learns it here.
    std::string lines =
        name + ": serving MCP at http://" + url_host(endpoint.host) + ":" + std::to_string(server.port()) + "/mcp\n";
    switch (server.token_source()) {
      case TokenSource::made_here:
        lines += name + ": send the header: Authorization: Bearer " + server.made_token() + "\n";
        break;
      case TokenSource::none:
        lines += name + ": no bearer token is asked (--no-token): any program on this machine can use the server\n";
        break;
      case TokenSource::environment: break;
    }
    if (write_output(lines, Exit::ok, err) != Exit::ok) return Exit::failure;
    server.trace().line(name + " " + std::string(kVersion));
    if (!ending.any) {
      // Nothing ends it but a signal that cannot be waited for.
      for (;;) ::pause();
    }
    while (::sigwait(&ending.set, &signal_number) != 0) {}
  }
  // Every connection closed, every call cancelled: now end as the signal would have ended us.
  ::signal(signal_number, SIG_DFL);
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ::raise(signal_number);
  return 128 + signal_number;
}

}  // namespace qv::mcp_http
