// The bytes of a JSON string taken a block at a time: the escapes and the runs that need none
// come out as byte by byte, wherever the bytes that matter stand in the blocks.
#include "common/json_string_scan.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace qv::json_string_scan_test {
namespace {

std::string escaped(std::string_view text) {
  std::string out(text.size() * 6, '\0');
  out.resize(escape_json_string_bytes(out.data(), text));
  // Every way this processor has gives the same bytes.
  for (const JsonEscapeWay way : json_escape_ways()) {
    std::string by_way(text.size() * 6, '\0');
    by_way.resize(escape_json_string_bytes_by(way, by_way.data(), text));
    EXPECT_EQ(by_way, out) << "way " << static_cast<int>(way);
  }
  return out;
}

TEST(JsonStringScan, EscapesEachByteThatNeedsOneWhereverItStands) {
  const struct {
    std::string byte;
    std::string escape;
  } cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\t", "\\t"},
      {"\r", "\\r"},
      {"\b", "\\b"},
      {"\f", "\\f"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x1F", "\\u001f"},
      {"\x7F", "\x7F"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", "\xFF"},  // no UTF-8 check here: that is the caller's
  };
  for (const auto& c : cases) {
    for (const std::size_t place : {0, 1, 14, 15, 16, 17, 31, 32, 33, 47, 64}) {
      for (const std::size_t after : {0, 1, 15, 16, 40}) {
        const std::string text = std::string(place, 'a') + c.byte + std::string(after, 'b');
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string expected = std::string(place, 'a') + c.escape + std::string(after, 'b');
        EXPECT_EQ(escaped(text), expected);
        std::string bytewise(text.size() * 6, '\0');
        bytewise.resize(escape_json_string_bytes_bytewise(bytewise.data(), text));
        EXPECT_EQ(bytewise, expected);
      }
    }
  }
}

TEST(JsonStringScan, EscapesBlocksOfShortAndLongEscapesMixed) {
  // Every mix of a short and a long escape in a block's two halves.
  const std::string pieces[] = {"\"", "\n", "\x01", "a", "\xC3\xA9", "\\", "\x1F", "\t"};
  std::string text;
  std::string expected;
  const std::string escapes[] = {"\\\"", "\\n", "\\u0001", "a", "\xC3\xA9", "\\\\", "\\u001f", "\\t"};
  for (int round = 0; round < 300; ++round) {
    const std::size_t k = static_cast<std::size_t>((round * 7 + round / 8) % 8);
    text += pieces[k];
    expected += escapes[k];
  }
  EXPECT_EQ(escaped(text), expected);
}

TEST(JsonStringScan, EscapesRunsOfBytesThatAllNeedOne) {
  // Every byte of a block escaped, the longest escapes among them: the output grows six times.
  const std::string controls(100, '\x01');
  std::string expected;
  for (std::size_t i = 0; i < controls.size(); ++i) expected += "\\u0001";
  EXPECT_EQ(escaped(controls), expected);
  std::string mixed;
  std::string mixed_expected;
  for (int i = 0; i < 50; ++i) {
    mixed += "\"x\\\n";
    mixed_expected += "\\\"x\\\\\\n";
  }
  EXPECT_EQ(escaped(mixed), mixed_expected);
}

TEST(JsonStringScan, PlainRunStopsAtTheFirstByteToLookAt) {
  const std::vector<std::string> stops = {"\"", "\\", "\n", std::string(1, '\0'), "\x1F", "\x80", "\xC3\xA9", "\xFF"};
  for (const std::string& stop : stops) {
    for (const std::size_t place : {0, 1, 15, 16, 17, 31, 32, 100}) {
      const std::string text = std::string(place, 'a') + stop + "tail";
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_EQ(plain_json_string_bytes(text), place);
      EXPECT_EQ(plain_json_string_bytes_bytewise(text), place);
    }
  }
  const std::string plain(70, '~');
  EXPECT_EQ(plain_json_string_bytes(plain), plain.size());
}

}  // namespace
}  // namespace qv::json_string_scan_test
