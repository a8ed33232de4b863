// Text from elsewhere shown on one line of a terminal: every control character escaped, C1 too.
#include "common/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::escape_test {
namespace {

TEST(EscapeControls, EscapesC0AndC1ControlsAndStrayBytesOnly) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Not Found", "Not Found"},
      {"a\tb\r\nc\x1B[2J", "a\\x09b\\x0d\\x0ac\\x1b[2J"},
      {"del\x7F", "del\\x7f"},
      // C1: U+009B (CSI), U+0085 (NEL), U+0080 and U+009F at the ends of the range.
      {"x\xC2\x9B"
       "31mred",
       "x\\xc2\\x9b31mred"},
      {"\xC2\x85\xC2\x80\xC2\x9F", "\\xc2\\x85\\xc2\\x80\\xc2\\x9f"},
      // Printable characters around the range stay as they are.
      {"\xC2\xA0\xC2\xA9 h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC2\xA0\xC2\xA9 h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Bytes that start no character (a lone 0x9B is CSI to a terminal not reading UTF-8).
      {"a\x9B"
       "b",
       "a\\x9bb"},
      {"cut\xC2", "cut\\xc2"},
      {"\xE2\x82", "\\xe2\\x82"},
      {std::string("nul\0", 4), "nul\\x00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(escape_controls(c.text), c.shown);
  }
}

}  // namespace
}  // namespace qv::escape_test
