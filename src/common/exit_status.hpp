#pragma once
// How a run ends, as the shell sees it. Every path names its status here; the numbers are part of
// the interface scripts rely on.
namespace qv {

struct Exit {
  // Unscoped on purpose: a status is the number the process ends with, so it turns into an int
  // where it leaves the program; no int turns back into a status.
  enum Status : int {
    ok = 0,               // an answer (any HTTP status), help, version, a shown request
    refused = 1,          // a command the client refuses to send
    usage = 2,            // the command line could not be used
    failure = 2,          // no port, a failed body check, no answer, output that could not be written
    http_error = 3,       // --fail and an HTTP status of 400 or more
    items_failed = 4,     // --batch: at least one item did not end with `ok`
    internal_error = 70,  // an inconsistency in the program itself
  };
};

using ExitStatus = Exit::Status;

}  // namespace qv
