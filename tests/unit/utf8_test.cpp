// Lossy decoding: what every answer and message goes through before it is printed.
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::utf8_test {
namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8DecodeLossy, ReplacesEachMaximalInvalidSubpart) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"plain {\"a\":1}\n", "plain {\"a\":1}\n"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
      {"\xEF\xBF\xBD", kBad},
      {"\x80", kBad},
      {"\xFF\xFE", kBad + kBad},
      {"a\xC3", "a" + kBad},
      {"\xE0\x80", kBad + kBad},  // overlong start of a 3-byte form
      {"\xC0\xAF", kBad + kBad},  // overlong 2-byte form
      {"\xF0\x9F\x98", kBad},     // truncated 4-byte form: one replacement
      {"\xF0\x9F\x98x", kBad + "x"},
      {"\xED\xA0\x80", kBad + kBad + kBad},             // surrogate
      {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},  // beyond U+10FFFF
      {"\xE1\x80\xE2\x82\xAC", kBad + "\xE2\x82\xAC"},  // the breaking byte starts anew
      {"\xE0\xA0\xC0", kBad + kBad},
      {"\xF8\x88\x80\x80\x80", kBad + kBad + kBad + kBad + kBad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace qv::utf8_test
