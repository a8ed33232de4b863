#pragma once

namespace qv {

// One run: parse, port, API key, client, dispatch, send, report. Returns the exit status.
// With the reporter, the only place that prints.
int run(int argc, const char* const* argv);

}  // namespace qv
