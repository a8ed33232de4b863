#include "support/checks.hpp"

#include <nlohmann/json.hpp>

namespace qvtest {

::testing::AssertionResult is_request_failure(const ProcessResult& result, std::string* message) {
  auto fail = [&](std::string_view why) { return ::testing::AssertionFailure() << why << "\n" << result.describe(); };
  if (!result.exited() || result.exit_code != 2) return fail("expected exit status 2");
  if (!result.err.empty()) return fail("expected an empty stderr");
  if (result.out.rfind(kFailurePrefix, 0) != 0) return fail("stdout does not start with the failure prefix");
  if (result.out.back() != '\n' || result.out.find('\n') != result.out.size() - 1)
    return fail("stdout is not exactly one line");
  nlohmann::json object;
  try {
    object = nlohmann::json::parse(result.out);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("stdout is not JSON: ") + e.what());
  }
  if (!object.is_object() || object.size() != 2 || object.value("error", false) != true ||
      !object.contains("message") || !object["message"].is_string())
    return fail("stdout is not {\"error\":true,\"message\":<string>}");
  if (message) *message = object["message"].get<std::string>();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_port_failure(const ProcessResult& result) {
  if (result.exited() && result.exit_code == 2 && result.out.empty() && result.err == kPortFailureLine)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected the port failure\n" << result.describe();
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace qvtest
