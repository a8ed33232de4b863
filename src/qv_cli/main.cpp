// Entry point of qv-cli.
#include "engine/process_entry.hpp"
#include "qv_cli/run.hpp"

int main(int argc, char** argv) { return qv::run_process(argc, argv, qv::run); }
