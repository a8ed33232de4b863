/*
 * Checks how coding names are recognised and how bodies are decoded, on good and on damaged data.
 * The coded bodies come from compressed(), so the expected result is the text that went in.
 * decode_coding writes to a buffer and returns a failure only when something went wrong, so each
 * row tests that result before looking at the buffer or the failure's text.
 */
#include "http/content_coding.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "http_compress.hpp"

namespace qv::http_content_coding_test {
namespace {

using test::compressed;
using test::Wrapper;

TEST(ContentCoding, NamesAreMatchedWithoutCase) {
  EXPECT_EQ(coding_named("gzip"), Coding::gzip);
  EXPECT_EQ(coding_named("X-GZip"), Coding::gzip);
  EXPECT_EQ(coding_named("Deflate"), Coding::deflate);
  EXPECT_EQ(coding_named("identity"), Coding::identity);
  for (const char* other : {"br", "compress", "zstd", "gzip2", "", "chunked"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(coding_named(other), std::nullopt);
  }
  // The list is split at commas, blanks and tabs are trimmed, and empty items are dropped. Case is
  // kept, and br stays in the list although coding_named does not know it.
  EXPECT_EQ(coding_list(" gzip ,, Deflate\t,br"), (std::vector<std::string>{"gzip", "Deflate", "br"}));
  EXPECT_EQ(coding_list(""), std::vector<std::string>{});
}

TEST(ContentCoding, DecodesWhatServersSend) {
  const std::string text = "{\"data\":\"caf\xC3\xA9\"}";
  const std::string zeros(8 * 1024 * 1024 + 5, '0');  // a thousandfold expansion, past many slices of room
  // deflate is accepted both with and without the zlib wrapper. Two gzip members in a row decode
  // to one joined text, ab and cd giving abcd. An empty body is fine even though it has no gzip
  // header.
  const struct {
    const char* name;
    Coding coding;
    std::string coded;
    std::string decoded;
  } cases[] = {
      {"gzip", Coding::gzip, compressed(text, Wrapper::gzip), text},
      {"gzip members in a row", Coding::gzip, compressed("ab", Wrapper::gzip) + compressed("cd", Wrapper::gzip),
       "abcd"},
      {"deflate with the zlib wrapper", Coding::deflate, compressed(text, Wrapper::zlib), text},
      {"deflate bare", Coding::deflate, compressed(text, Wrapper::none), text},
      {"identity", Coding::identity, text, text},
      {"no body", Coding::gzip, "", ""},
      {"large expansion", Coding::gzip, compressed(zeros, Wrapper::gzip), zeros},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer decoded;
    const auto failed = decode_coding(c.coding, c.coded, decoded);
    ASSERT_FALSE(failed) << failed->text;
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not megabytes of text.
    EXPECT_TRUE(decoded.view() == c.decoded) << decoded.size() << " bytes";
  }
}

TEST(ContentCoding, DataThatDoesNotDecodeIsAFailure) {
  const std::string gzip = compressed("{\"a\":1}", Wrapper::gzip);
  const std::string zlib = compressed("{\"a\":1}", Wrapper::zlib);
  // A gzip member ends in 8 bytes, a checksum and a length, so cutting 3 leaves it unfinished and
  // zeroing all 8 breaks the checksum. Bytes after a gzip member are read as the start of another
  // one, hence the header error; after deflate data nothing may follow.
  const struct {
    const char* name;
    Coding coding;
    std::string coded;
    std::string text;
  } cases[] = {
      {"plain text as gzip", Coding::gzip, "{\"a\":1}", "incorrect header check"},
      {"gzip cut short", Coding::gzip, gzip.substr(0, gzip.size() - 3),
       "the data ends before the compressed stream does"},
      {"gzip then other bytes", Coding::gzip, gzip + "tail", "incorrect header check"},
      {"deflate cut short", Coding::deflate, zlib.substr(0, zlib.size() - 2),
       "the data ends before the compressed stream does"},
      {"deflate then other bytes", Coding::deflate, zlib + "tail", "bytes follow the end of the compressed data"},
      {"gzip checksum wrong", Coding::gzip, gzip.substr(0, gzip.size() - 8) + std::string(8, '\0'),
       "incorrect data check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer decoded;
    const auto failed = decode_coding(c.coding, c.coded, decoded);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->coding, c.coding == Coding::gzip ? "gzip" : "deflate");
    EXPECT_EQ(failed->text, c.text);
  }
}

}  // namespace
}  // namespace qv::http_content_coding_test
