// Entry point of qv-mcp: a client that goes away shows up as a write error.
#include "app/process_entry.hpp"
#include "mcp/server.hpp"

int main(int argc, char** argv) { return qv::run_process(argc, argv, qv::mcp::run_server); }
