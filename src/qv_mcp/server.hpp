#pragma once
// The server's run: its options, then messages from the world's input until it ends. The calls
// in flight at the end finish and their results are written before the run returns 0.
#include "engine/world.hpp"
#include "qv_mcp/options.hpp"

namespace qv::mcp {

// The tool list as --print-tools shows it: {"tools":[...]}, indented for people.
std::string printed_tools(const ServerOptions& options);

int serve(const World& world, const ServerOptions& options);

// Serving over HTTP (--http), handed in by the program's entry point, which alone links it.
using HttpServing = int (*)(const World& world, const ServerOptions& options);

// The whole program: options, help, version, --print-tools, or serving (over HTTP with `http`
// when the options ask for it).
int run_server(int argc, char** argv, const World& world, HttpServing http = nullptr);

}  // namespace qv::mcp
