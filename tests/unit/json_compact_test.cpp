// The quick check that a text is one JSON value says what the library's reader says, but for the
// two places where that reader is lenient (a leading byte-order mark, a NUL taken for the end).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/json_compact.hpp"

namespace qv::json_compact_test {
namespace {

bool library_accepts(const std::string& text) { return nlohmann::json::accept(text.begin(), text.end()); }

TEST(JsonCompact, AgreesWithTheLibrarysReader) {
  const std::vector<std::string> texts = {
      "",
      " ",
      "{}",
      " [ ] ",
      "[[[[]]]]",
      R"({"a":{"b":[1,{"c":null}]}})",
      "{\n \"a\" :\t1 ,\r\n\"b\":2}",
      "true",
      "false",
      "null",
      "tru",
      "nulll",
      "True",
      "[true false]",
      // numbers
      "0",
      "-0",
      "01",
      "-",
      "1.",
      ".5",
      "1.5e3",
      "1E+2",
      "1e-2",
      "1e",
      "1e+",
      "-01",
      "2.",
      "[1,]",
      "123456789012345678901234567890",
      "1e308",
      "1e309",
      "-1e999",
      "0.0000001e-400",
      std::string(400, '9'),
      "[0x10]",
      "+1",
      "1 2",
      // structure
      "{,}",
      R"({"a"})",
      R"({"a":})",
      R"({"a" 1})",
      R"({1:2})",
      "[1 2]",
      "[,1]",
      "{\"a\":1,}",
      "]",
      "[",
      "{\"a\":1}}",
      "[]]",
      // strings
      R"("")",
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\x")",
      R"("\u00e9")",
      R"("\u00G9")",
      R"("\u12")",
      R"("\ud83d\ude00")",
      R"("\ud83d")",
      R"("\ud83d\u0041")",
      R"("\ude00")",
      R"("\ud83d\ud83d")",
      R"("\uDBFF\uDFFF")",
      "\"tab\there\"",
      "\"line\nbreak\"",
      "\"\x7f\"",
      "\"unterminated",
      // UTF-8 inside and outside strings
      "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      "\"\xC0\xAF\"",
      "\"\xC2\x80\"",
      "\"\xE0\x80\x80\"",
      "\"\xE0\xA0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xED\x9F\xBF\"",
      "\"\xF0\x8F\xBF\xBF\"",
      "\"\xF4\x8F\xBF\xBF\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\xC3\"",
      "\"\xE2\x82\"",
      "\"\x80\"",
      "\xC3\xA9",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(is_one_json_value(text), library_accepts(text));
  }
}

// The strings again, their bytes moved across the edges of the blocks strings are read in.
TEST(JsonCompact, AgreesWithTheLibrarysReaderOnLongStrings) {
  const std::vector<std::string> strings = {
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\x")",
      R"("\u00e9")",
      R"("\ud83d\ude00")",
      R"("\ud83d")",
      "\"tab\there\"",
      "\"\x7f\"",
      "\"unterminated",
      "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\"",
      "\"\x80\"",
      std::string("\"a\0b\"", 5),
  };
  for (const std::string& string : strings) {
    for (const std::size_t pad : {1, 13, 14, 15, 16, 17, 31, 32, 40}) {
      std::string text = string;
      text.insert(1, std::string(pad, 'x'));
      text = "[" + text + "]";
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_EQ(is_one_json_value(text), library_accepts(text) && text.find('\0') == std::string::npos);
    }
  }
}

// Where the first blank outside strings stands: the bytes before it need no squeezing.
TEST(JsonCompact, TellsWhereTheFirstBlankBetweenTokensIs) {
  const struct {
    std::string text;
    std::size_t first_blank;
  } cases[] = {
      {R"({"a":[1,2],"b":"x y"})", 21},
      {R"({"a": 1})", 5},
      {"[1,2]  ", 5},
      {" {}", 0},
      {"{\"a b\":\n1}", 7},
      {"\"\"", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t first_blank = 99;
    EXPECT_TRUE(is_one_json_value(c.text, first_blank));
    EXPECT_EQ(first_blank, c.first_blank);
  }
}

TEST(JsonCompact, RefusesWhatTheLibrarysReaderLetsThrough) {
  for (const std::string& text : {std::string("\xEF\xBB\xBF{}"), std::string("{\"a\":1}\0{\"b\":2}", 15),
                                  std::string("1\0", 2), std::string("\"a\0b\"", 5)}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_FALSE(is_one_json_value(text));
  }
}

}  // namespace
}  // namespace qv::json_compact_test
