#pragma once
// Descriptors 0, 1 and 2 held open from the first line of main.
namespace qv {

// Opens /dev/null on each of descriptors 0-2 that is closed, so that no descriptor the program
// opens later (a socket, a file) takes the number of standard input, output or error and
// receives what was meant for them. Each stands in for a closed one: writes to it fail (EBADF)
// as they would have, so a run whose output was closed at start still ends as lost output does. Call it first thing in main, before anything opens a
// descriptor. Returns false when one of them could not be opened; the program should then end.
bool open_missing_standard_descriptors();

}  // namespace qv
