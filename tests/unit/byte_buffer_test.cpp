// The answer's storage: bytes kept across every way it grows, chunk data decoded in place, and
// room that follows the bytes that arrive rather than what a head claims.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "common/byte_buffer.hpp"
#include "http/arriving_body.hpp"

namespace qv::byte_buffer_test {
namespace {

std::string pattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (seed + i * 7) % 26);
  return text;
}

// Each step crosses a different kind of growth: within malloc, from malloc to mapped pages, and
// between mapped sizes (which may move the region).
TEST(ByteBuffer, KeepsEveryByteAsItGrows) {
  ByteBuffer buffer;
  std::string expected;
  for (const std::size_t step : {std::size_t{1}, std::size_t{4095}, std::size_t{300'000}, std::size_t{400'000},
                                 std::size_t{3'000'000}, std::size_t{1}, std::size_t{9'000'000}}) {
    const std::string piece = pattern(step, static_cast<char>(expected.size() % 26));
    buffer.reserve(buffer.size() + step);
    ASSERT_GE(buffer.room_size(), step);
    std::memcpy(buffer.room(), piece.data(), piece.size());
    buffer.commit(piece.size());
    expected += piece;
    ASSERT_TRUE(buffer.view() == expected) << "after " << expected.size() << " bytes";
  }
  ByteBuffer moved = std::move(buffer);
  EXPECT_TRUE(moved.view() == expected);
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(buffer.view().empty());
}

TEST(ByteBuffer, AppendsFromItsOwnRoom) {
  ByteBuffer buffer(std::string_view("head:"));
  buffer.reserve(64);
  std::memcpy(buffer.room() + 3, "xyz", 3);  // bytes a little further on, as chunk data lies
  buffer.append(std::string_view(buffer.room() + 3, 3));
  EXPECT_EQ(buffer.view(), "head:xyz");
  buffer.truncate(4);
  EXPECT_EQ(buffer.view(), "head");
}

// A chunked body read into its own room, in every split of the framing, comes out decoded.
TEST(ArrivingBody, DecodesRawBytesInPlace) {
  const std::string raw = "5\r\nhello\r\n4\r\n abc\r\n";
  for (std::size_t cut = 0; cut <= raw.size(); ++cut) {
    ArrivingBody body;
    // A toy decoder standing in for the parser: takes whole "n\r\n<data>\r\n" pieces only.
    const auto decode = [&body] {
      for (;;) {
        const std::string_view pending = body.raw();
        const std::size_t eol = pending.find("\r\n");
        if (eol == std::string_view::npos) return;
        const std::size_t n = std::stoul(std::string(pending.substr(0, eol)), nullptr, 16);
        if (pending.size() < eol + 2 + n + 2) return;
        body.append(pending.data() + eol + 2, n);
        body.consume_raw(eol + 2 + n + 2);
      }
    };
    body.add_raw(std::string_view(raw).substr(0, cut));
    decode();
    const std::string_view rest = std::string_view(raw).substr(cut);
    const std::span<char> room = body.room_for(rest.size());
    std::memcpy(room.data(), rest.data(), rest.size());
    body.commit_raw(rest.size());
    decode();
    EXPECT_TRUE(body.raw().empty()) << cut;
    EXPECT_EQ(std::move(body).finish().view(), "hello abc") << cut;
  }
}

TEST(ArrivingBody, RoomFollowsWhatArrivesNotWhatIsClaimed) {
  for (const std::uint64_t claim : {std::uint64_t{3} << 30, std::uint64_t{100} << 30, ~std::uint64_t{0}}) {
    SCOPED_TRACE(claim);
    ArrivingBody body;
    body.expect(claim);
    EXPECT_LE(body.capacity(), ArrivingBody::kReserveCapBytes);
    std::size_t arrived = 0;
    for (int read = 0; read < 6; ++read) {
      const std::span<char> room = body.room_for(256 * 1024);
      std::memset(room.data(), 'x', 256 * 1024);
      body.commit(256 * 1024);
      arrived += 256 * 1024;
      // Four times what came, rounded up to whole large pages.
      EXPECT_LE(body.capacity(), ArrivingBody::kGrowthFactor * arrived + (std::size_t{2} << 20));
    }
  }
  // A declared length that arrives is reserved no further than itself.
  ArrivingBody exact;
  exact.expect(3'000'000);
  for (std::size_t arrived = 0; arrived < 3'000'000;) {
    const std::span<char> room = exact.room_for(std::min<std::size_t>(256 * 1024, 3'000'000 - arrived));
    const std::size_t n = std::min(room.size(), 3'000'000 - arrived);
    std::memset(room.data(), 'y', n);
    exact.commit(n);
    arrived += n;
  }
  EXPECT_LE(exact.capacity(), std::size_t{4} << 20);
  EXPECT_EQ(std::move(exact).finish().size(), std::size_t{3'000'000});
}

TEST(ArrivingBody, InvalidUtf8IsReplacedOnlyWhenPresent) {
  const struct {
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {{"caf\xC3", "\xA9"}, "caf\xC3\xA9"},
      {{"a\xFF", "b"},
       "a\xEF\xBF\xBD"
       "b"},
      {{"ends cut \xE2\x82"}, "ends cut \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    ArrivingBody body;
    for (const std::string& piece : c.pieces) body.append(piece.data(), piece.size());
    const ByteBuffer text = std::move(body).finish();
    EXPECT_EQ(text.view(), c.text);
    // Checked on arrival, and rebuilt when it had to be: valid either way, and known to be.
    EXPECT_TRUE(text.known_valid_utf8());
  }
}

// The mark that the bytes are valid UTF-8 goes with them when they move, and is forgotten by
// anything that may change them.
TEST(ByteBuffer, ForgetsValidUtf8WhenItsBytesMayChange) {
  const auto marked = [] {
    ByteBuffer b("caf\xC3\xA9 au lait");
    b.mark_valid_utf8();
    return b;
  };
  const struct {
    const char* change;
    void (*apply)(ByteBuffer&);
    bool still_known;
  } cases[] = {
      {"nothing", [](ByteBuffer&) {}, true},
      {"a move", [](ByteBuffer& b) { b = ByteBuffer(std::move(b)); }, true},
      {"more room", [](ByteBuffer& b) { b.reserve(1 << 20); }, true},
      {"the same size kept", [](ByteBuffer& b) { b.truncate(b.size()); }, true},
      {"an append", [](ByteBuffer& b) { b.append("\xFF"); }, false},
      {"a commit",
       [](ByteBuffer& b) {
         b.reserve(b.size() + 1);
         *b.room() = '\xC3';
         b.commit(1);
       },
       false},
      {"a cut", [](ByteBuffer& b) { b.truncate(4); }, false},  // inside the two-byte character
      {"writable bytes", [](ByteBuffer& b) { b.data()[0] = '\x80'; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ByteBuffer b = marked();
    c.apply(b);
    EXPECT_EQ(b.known_valid_utf8(), c.still_known);
  }
  EXPECT_FALSE(ByteBuffer("checked by nobody").known_valid_utf8());
}

}  // namespace
}  // namespace qv::byte_buffer_test
