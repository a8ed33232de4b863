// Whatever odd text a command line holds, everything qv-cli prints is valid UTF-8: a character
// is quoted whole or not at all, and bytes from outside (the program name, the JSON reader's
// token) never reach the terminal cut in half.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace qvtest::message_utf8_test {
namespace {

// Validity judged by a strict decoder of the test's own, not by the code under test.
bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    if (n == 0 || i + n >= s.size()) return false;
    std::uint32_t cp = b & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

TEST(MessageUtf8, EveryPrintedTextIsUtf8) {
  const std::string e_acute = "\u00e9";
  const std::vector<std::vector<std::string>> cases = {
      {"qv-cli", "env", "start", "-" + e_acute},
      {"qv-cli", "env", "start", "-" + e_acute + "x"},
      {"qv-cli", "env", "start", "-\U0001F600"},
      {"qv-cli", "env", "start", "--" + e_acute},
      {"qv-cli", "env", "st" + e_acute},
      {"qv-cli", "help", "env", "st" + e_acute},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", e_acute},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", "[1," + e_acute},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", "1" + e_acute},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", "\U0001F600"},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", "\uF000x"},
      {"qv-cli", "--port", "1", "env", "start", "--json-data", "\uFFFF"},
      {"qv-cli", "--port", "1", "env", "fingerprint-refresh", "--advanced-setting", e_acute},
      {"qv-cli", "--port", "1", "status", "--json-data", "\xC3"},  // not UTF-8 at all
      {"qv\xFF"},                                                  // the help names the program
      {"qv\xFF", "nope"},
  };
  for (const auto& argv : cases) {
    std::string joined;
    for (const auto& a : argv) joined += a + " ";
    SCOPED_TRACE(joined);
    const ProcessResult r = run_process(QV_CLI_PATH, argv);
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_FALSE(r.err.empty()) << r.describe();
    EXPECT_TRUE(is_utf8(r.out)) << r.describe();
    EXPECT_TRUE(is_utf8(r.err)) << r.describe();
  }
}

}  // namespace
}  // namespace qvtest::message_utf8_test
