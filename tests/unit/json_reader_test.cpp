// The window-at-a-time JSON reader and the writer that uses its value up: both must give exactly
// what the library gives, whatever the windows' sizes and wherever they cut the text.
#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json_text.hpp"

namespace qv::json_reader_test {
namespace {

// The text in pieces of `size` bytes (the last one shorter), so a window ends anywhere.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

std::optional<Json> read_in_pieces(const std::string& text, std::size_t size) {
  const std::vector<std::string> pieces = pieces_of(text, size);
  PiecesSource source(pieces);
  return read_json(source);
}

constexpr std::size_t kPieceSizes[] = {1, 2, 3, 5, 64, 1 << 20};

// Every text here is one the library takes: so must the reader, with the same value.
TEST(JsonReader, TakesWhatTheLibraryTakesWithTheSameValue) {
  const std::string long_plain(100000, 'a');
  const std::string long_escaped = std::string(70000, 'b') + "\\n\\u00e9\\ud83d\\ude00\\\"" + std::string(5000, 'c');
  const std::string cases[] = {
      "{}",
      "[]",
      " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n",
      "\xEF\xBB\xBF{\"bom\":true}",  // a byte-order mark is skipped
      "{\"a\":1,\"a\":{\"b\":2}}",   // a repeated key: the last one wins
      "{\"a\":{\"b\":2},\"a\":3}",
      "\"just a string\"",
      "null",
      "true",
      "[false,null,true]",
      "0",
      "-0",
      "18446744073709551615",  // the largest unsigned integer
      "18446744073709551616",  // one more: a double
      "-9223372036854775808",  // the smallest signed integer
      "-9223372036854775809",  // one less: a double
      "[1.5,-2.25e-3,1E+2,3e0,0.1]",
      "1e-400",  // too small for a double: zero
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\\u00e9\\u20AC\\ud83d\\ude00\"",
      "\"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      "{\"k\xC3\xA9y\\n\":\"v\"}",
      "\"" + long_plain + "\"",
      "{\"data\":\"" + long_escaped + "\",\"n\":1}",
      std::string(5000, '[') + std::string(5000, ']'),
  };
  for (const std::string& text : cases) {
    const Json expected = Json::parse(text);
    for (const std::size_t size : kPieceSizes) {
      SCOPED_TRACE(text.substr(0, 80) + " in pieces of " + std::to_string(size));
      const std::optional<Json> value = read_in_pieces(text, size);
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->type(), expected.type());
      EXPECT_EQ(write_json(*value), write_json(expected));
    }
  }
}

// Whatever the reader does not take goes to the library, whose message the user sees: so the
// reader must never take a text the library refuses, nor one it would read differently.
TEST(JsonReader, LeavesEveryFaultToTheLibrary) {
  const std::string cases[] = {
      "",
      "   ",
      "{\"a\":1} x",
      "{\"a\":1}{}",
      std::string("{\"a\":1}\0{\"b\":2}", 15),  // a NUL byte is never JSON text
      std::string("\"a\0b\"", 5),
      "\"a\nb\"",  // a raw control character in a string
      "\"abc",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud83d\"",  // a high surrogate alone
      "\"\\ud83dx\"",
      "\"\\ud83d\\u0041\"",    // followed by what is not a low one
      "\"\\ude00\"",           // a low surrogate alone
      "\"\xC3\"",              // not UTF-8
      "\"\xED\xA0\x80\"",      // an encoded surrogate
      "\"\xF4\x90\x80\x80\"",  // beyond U+10FFFF
      "\xC3\xA9",
      "\xEF\xBB",  // a cut byte-order mark
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "+1",
      "1e400",  // a number too large for a double
      "tru",
      "nul",
      "[1,]",
      "[,1]",
      "{,}",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{1:2}",
      "[1 2]",
      "[",
      "{\"a\":[1,{\"b\":2]}",
      "[1]]",
  };
  for (const std::string& text : cases) {
    for (const std::size_t size : kPieceSizes) {
      SCOPED_TRACE(testing::PrintToString(text) + " in pieces of " + std::to_string(size));
      EXPECT_FALSE(read_in_pieces(text, size).has_value());
    }
  }
}

// The writer that uses the value up copies long strings its own way, a slice at a time: its
// text must be the library's compact text to the byte.
TEST(JsonWriterConsuming, WritesWhatTheCompactWriterWrites) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  const std::string long_text = std::string(20000, 'x') + controls + "\"\\/\x7F h\xC3\xA9 \xF0\x9F\x98\x80";
  const std::string past_a_slice = std::string((1 << 20) - 1, 'y') + "\xE2\x82\xAC" + std::string(3000, 'z');
  const std::string not_utf8 = std::string(20000, 'w') + "\xFF\xC3";
  const Json cases[] = {
      Json::parse(R"({"b":[1,"two",{"c":null}],"a":true,"d":1.5})"),
      Json(long_text),
      Json::object({{"data", long_text}, {"more", Json::array({past_a_slice, "short"})}}),
      Json::array({not_utf8, std::string(16 << 10, '\n')}),  // bytes that are not UTF-8 are replaced
      Json::object({{std::string(20000, 'k'), 1}}),
  };
  for (const Json& value : cases) {
    const std::string expected = write_json(value);
    Json used = value;
    EXPECT_EQ(write_json_consuming(std::move(used), expected.size()), expected);
    used = value;
    EXPECT_EQ(write_json_consuming(std::move(used)), expected) << "without room reserved";
  }
}

}  // namespace
}  // namespace qv::json_reader_test
