// A long text written as a JSON string a slice at a time: the same bytes as in one go, whatever
// the slice cuts through.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json_string_pieces.hpp"
#include "common/json_text.hpp"

namespace qv::json_string_pieces_test {
namespace {

std::string in_pieces(std::string_view text, std::size_t slice) {
  std::string out;
  EXPECT_TRUE(put_json_string(
      text,
      [&](std::string_view piece) {
        out.append(piece);
        return true;
      },
      slice));
  return out;
}

TEST(JsonStringPieces, SlicesGiveTheWholeTextsString) {
  const std::vector<std::string> texts = {
      "",
      "plain ascii that spans slices",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and on",  // 2-, 3- and 4-byte characters
      "\"quoted\"\\\n\t\x01\x1F end",                      // escapes
      "ab\xE2\x82",                                        // a character cut off at the end
      "x\xE2\x82y\xF0\x9F\x98z\xC3",                       // cut-off characters inside
      "\x80\x80\xBF\xFF\xFE ok \xED\xA0\x80 \xC0\xAF",     // bytes that open nothing, a surrogate, an overlong
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    for (std::size_t slice = 4; slice <= 9; ++slice) {
      SCOPED_TRACE(testing::PrintToString(text) + " in slices of " + std::to_string(slice));
      EXPECT_EQ(in_pieces(text, slice), json_string(text));
    }
  }
}

TEST(JsonStringPieces, StopsWhenAPieceCannotBeTaken) {
  int taken = 0;
  const bool done = put_json_string(
      std::string(100, 'x'), [&](std::string_view) { return ++taken < 3; }, 8);
  EXPECT_FALSE(done);
  EXPECT_EQ(taken, 3);
}

}  // namespace
}  // namespace qv::json_string_pieces_test
