#pragma once
// The fixed texts qv-cli prints on failure, and checks for them.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace qvtest {

// Start of the one line printed on stdout when a request gets no answer.
inline constexpr std::string_view kFailurePrefix = R"({"error":true,"message":"qvhttp error: RequestError(kind=)";

// stderr of a run that found no port.
inline constexpr std::string_view kPortFailureLine = "Error: Could not detect Quorvanta port. Is Quorvanta running?\n";

// A failed request: exit 2, stderr empty, stdout exactly one line that is the failure object
// {"error":true,"message":"qvhttp error: RequestError(kind=..."}. Hands back the message.
::testing::AssertionResult is_request_failure(const ProcessResult& result, std::string* message = nullptr);

// The port failure: exit 2, stdout empty, stderr exactly kPortFailureLine.
::testing::AssertionResult is_port_failure(const ProcessResult& result);

// Lower-case hex of raw bytes, for the stand-in's --body-hex.
std::string hex(std::string_view bytes);

}  // namespace qvtest
