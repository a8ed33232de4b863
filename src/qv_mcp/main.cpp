// Entry point of qv-mcp: a client that goes away shows up as a write error. The transport is
// chosen here, the one place that links both: stdio, or HTTP with --http.
#include "engine/process_entry.hpp"
#include "mcp_http/http_server.hpp"
#include "qv_mcp/server.hpp"

namespace {

int serve_over_http(const qv::World& world, const qv::mcp::ServerOptions& options) {
  const qv::mcp::HttpListen& listen = *options.http;
  return qv::mcp_http::serve_http(world, options,
                                  qv::mcp_http::HttpEndpoint{.host = listen.host,
                                                             .port = listen.port,
                                                             .allowed_hosts = listen.allowed_hosts,
                                                             .allowed_origins = listen.allowed_origins,
                                                             .no_token = listen.no_token});
}

int run(int argc, char** argv, const qv::World& world) {
  return qv::mcp::run_server(argc, argv, world, serve_over_http);
}

}  // namespace

int main(int argc, char** argv) { return qv::run_process(argc, argv, run); }
