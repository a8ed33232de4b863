// Entry point of qv-mcp: a client that goes away shows up as a write error.
#include "engine/process_entry.hpp"
#include "qv_mcp/server.hpp"

int main(int argc, char** argv) { return qv::run_process(argc, argv, qv::mcp::run_server); }
