// qv-standin: a stand-in for the desktop application, for demos, offline scripting and tests.
// Prints "port=<N>" once it listens; answers HTTP with an echo of each request.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "common/standard_descriptors.hpp"
#include "http_echo.hpp"
#include "ipc_server.hpp"
#include "log.hpp"
#include "options.hpp"

namespace {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

void accept_http(tcp::acceptor& acceptor, const standin::Options& options) {
  standin::ConnectionLedger ledger;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = acceptor.accept(ec);
    if (ec) {
      standin::log_line("accept failed: " + ec.message());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // One thread per connection: a stalled client must not hold up the others.
    std::thread(standin::serve_http_connection, std::move(socket), std::cref(options), standin::OpenConnection(ledger))
        .detach();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a descriptor: the listening socket must never be number 1 or 2.
  if (!qv::open_missing_standard_descriptors()) return 2;
  const char* ipc_env = std::getenv("QV_IPC_SOCKET");
  auto parsed =
      standin::parse_options(argc, argv, ipc_env != nullptr && *ipc_env != '\0' ? ipc_env : standin::kDefaultIpcPath);
  if (std::holds_alternative<standin::HelpRequested>(parsed)) {
    std::cout << standin::usage_text();
    return 0;
  }
  if (auto* usage = std::get_if<standin::UsageError>(&parsed)) {
    std::cerr << "qv-standin: " << usage->message << "\n" << standin::usage_text();
    return 2;
  }
  const standin::Options options = std::get<standin::Options>(parsed);

  // Writes to departed peers must fail, not kill the server. The stop signals are taken by
  // sigwait below, so every thread started later inherits them blocked.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  asio::io_context io;
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  const tcp::endpoint wanted(asio::ip::make_address_v4("127.0.0.1"), options.port);
  acceptor.open(wanted.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(wanted, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::cerr << "qv-standin: cannot listen on 127.0.0.1:" << options.port << ": " << ec.message() << "\n";
    return 1;
  }
  const std::uint16_t port = acceptor.local_endpoint().port();

  std::optional<standin::IpcServer> ipc;
  if (options.ipc) {
    std::string error;
    ipc = standin::IpcServer::open(options.ipc_path, error);
    if (!ipc) {
      std::cerr << "qv-standin: " << error << "\n";
      return 1;
    }
  }

  std::thread(accept_http, std::ref(acceptor), std::cref(options)).detach();
  if (ipc) std::thread([&] { ipc->serve(options, port); }).detach();

  // Only now is everything ready: whoever reads this line may connect at once.
  std::printf("port=%u\n", static_cast<unsigned>(port));
  std::fflush(stdout);
  standin::log_line("listening on 127.0.0.1:" + std::to_string(port) +
                    (ipc ? ", IPC at " + options.ipc_path : ", no IPC"));

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  if (ipc) ipc->remove_socket_file();
  standin::log_line("stopping on signal " + std::to_string(signal_number));
  // Connection threads may still be blocked; end without running destructors under them.
  _exit(0);
}
