#pragma once
// A request's failure in the command line's words: the one line qv-cli prints for a request that
// got no answer, on standard output inside the failure object. Scripts match on it, so its form
// is fixed:
//   qvhttp error: RequestError(kind=<kind>, url="<url>", cause=<cause>)
// <cause>: OsError(code=<n>, text="<text>"), ProtocolError(category="<name>", code=<n>,
// text="<text>"), Deadline(seconds=<limit>, phase="<phase>"), InvalidHeaderValue(header="<name>"),
// UnsupportedCoding(field="<name>", coding="<coding>"), DecodeError(coding="<coding>", text="<text>"),
// Exception(text="<what>"). Quoted text escapes " and \ and writes control bytes as \xHH, so the
// line stays one line. An unsupported method is reported as "Unsupported HTTP method: <method>".
#include <string>

#include "http/request_failure.hpp"

namespace qv {

std::string request_failure_words(const RequestFailure& failure);

}  // namespace qv
