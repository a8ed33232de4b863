// Entry point of qv-cli.
#include "app/process_entry.hpp"
#include "app/run.hpp"

int main(int argc, char** argv) { return qv::run_process(argc, argv, qv::run); }
