// The hash and the keyed hash that bind a confirmation to its call, against published vectors
// (FIPS 180-2 examples, RFC 4231) and lengths around the padding's block boundary.
#include "common/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/escape.hpp"

namespace qv::sha256_test {
namespace {

std::string hex(const Sha256Digest& digest) {
  std::string out;
  for (const unsigned char byte : digest) append_hex_byte(out, byte);
  return out;
}

std::string bytes_1_to(int last) {
  std::string out;
  for (int b = 1; b <= last; ++b) out.push_back(static_cast<char>(b));
  return out;
}

TEST(Sha256, PublishedVectorsAndPaddingBoundaries) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // The length field fits after 55 bytes, not after 56; 64 fills a block exactly.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(hex(sha256(c.message)), c.digest);
    // Fed in uneven pieces, the same digest.
    Sha256 pieces;
    for (std::size_t at = 0; at < c.message.size();) {
      const std::size_t take = std::min<std::size_t>(at % 7 + 1 + (at > 1000 ? 9000 : 0), c.message.size() - at);
      pieces.update(std::string_view(c.message).substr(at, take));
      at += take;
    }
    EXPECT_EQ(hex(pieces.finish()), c.digest);
  }
}

TEST(HmacSha256, Rfc4231Vectors) {
  const struct {
    const char* what;
    std::string key;
    std::string message;
    const char* mac;
  } cases[] = {
      {"case 1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2: a key shorter than the hash", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4", bytes_1_to(25), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 6: a key longer than a block is hashed first", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7: key and message longer than a block", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex(hmac_sha256(c.key, c.message)), c.mac);
  }
}

TEST(HmacSha256, DigestsEqualOnlyWhenEveryByteIs) {
  const Sha256Digest a = sha256("a");
  Sha256Digest last_differs = a;
  last_differs[31] ^= 1;
  Sha256Digest first_differs = a;
  first_differs[0] ^= 0x80;
  EXPECT_TRUE(digests_equal(a, sha256("a")));
  EXPECT_FALSE(digests_equal(a, last_differs));
  EXPECT_FALSE(digests_equal(a, first_differs));
}

}  // namespace
}  // namespace qv::sha256_test
