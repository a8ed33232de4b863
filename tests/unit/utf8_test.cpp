// Lossy decoding: what every answer and message goes through before it is printed; the
// well-formed prefix found in blocks of each width the processor has, wherever a character
// stands in them.
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

// Each sequence at places around the blocks' edges (16 bytes, and steps of 64) after ASCII, then
// at the end of the text or followed by more ASCII: the prefix ends where the sequence breaks.
TEST(Utf8ValidPrefix, BreaksWhereTheSequenceDoesWhereverItStands) {
  const struct {
    std::string bytes;
    std::size_t valid;  // how many of its bytes belong to the well-formed prefix
  } cases[] = {
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xEF\xBF\xBF", 3},
      {"\xF4\x8F\xBF\xBF", 4},              // U+10FFFF
      {"\xED\x9F\xBF", 3},                  // U+D7FF, the last before the surrogates
      {"\xE0\xA0\x80\xF0\x90\x80\x80", 7},  // the first three- and four-byte forms
      {"\xC3", 0},                          // truncated
      {"\xE2\x82", 0},
      {"\xF0\x9F\x98", 0},
      {"\x80", 0},  // a continuation byte with no lead
      {"\xC3\xA9\xA9", 2},
      {"\xC0\xAF", 0},  // overlong forms
      {"\xC1\xBF", 0},
      {"\xE0\x9F\xBF", 0},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xED\xA0\x80", 0},  // surrogates
      {"\xED\xBF\xBF", 0},
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"\xE2\x82\xAC\xE2\x41", 3},  // a lead cut short by ASCII
      {"\xC3\xA9\xF0\x9F\x98\x80\xC3", 6},
  };
  const std::size_t places[] = {0, 1, 12, 13, 14, 15, 16, 17, 31, 32, 47, 60, 61, 62, 63, 64, 65, 127, 128, 200};
  for (const auto& c : cases) {
    for (const std::size_t place : places) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{70}}) {
        const std::string text = std::string(place, 'a') + c.bytes + std::string(after, 'b');
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(place) + ", then " +
                     std::to_string(after));
        const std::size_t expected = c.valid == c.bytes.size() ? text.size() : place + c.valid;
        EXPECT_EQ(valid_utf8_prefix(text), expected);
        EXPECT_EQ(valid_utf8_prefix_bytewise(text), expected);
        for (const std::size_t width : utf8_block_widths()) {
          EXPECT_EQ(valid_utf8_prefix_in_blocks_of(width, text), expected) << "in blocks of " << width;
        }
      }
    }
  }
}

TEST(Utf8ValidPrefix, LongTextsOfEveryKindOfCharacter) {
  const std::string mixed = std::string(100, 'x') + "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80";
  std::string text;
  while (text.size() < 5000) text += mixed;
  EXPECT_EQ(valid_utf8_prefix(text), text.size());
  EXPECT_EQ(count_non_continuation_bytes(text), count_non_continuation_bytes_bytewise(text));
  // One bad byte anywhere ends the prefix there.
  for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{100}, std::size_t{3001}}) {
    std::string broken = text;
    broken[at] = '\xFF';
    SCOPED_TRACE(at);
    EXPECT_LE(valid_utf8_prefix_bytewise(broken), at);
    for (const std::size_t width : utf8_block_widths()) {
      EXPECT_EQ(valid_utf8_prefix_in_blocks_of(width, broken), valid_utf8_prefix_bytewise(broken))
          << "in blocks of " << width;
    }
  }
}

TEST(Utf8CharacterCount, CountsAllButContinuationBytes) {
  for (const std::size_t place : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{40}}) {
    const std::string text = std::string(place, 'a') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xFF";
    SCOPED_TRACE(place);
    EXPECT_EQ(count_non_continuation_bytes(text), place + 4);  // three characters and the stray FF
  }
}

}  // namespace
}  // namespace qv::utf8_test
