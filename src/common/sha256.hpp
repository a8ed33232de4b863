#pragma once
// SHA-256 and HMAC-SHA-256: what binds a confirmation to the call it confirms. Small and
// dependency-free; speed does not matter for the few short texts it hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

using Sha256Digest = std::array<unsigned char, 32>;

// Hashes bytes fed in any number of pieces.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest of everything fed so far; the hasher is spent afterwards.
  Sha256Digest finish();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_{};
  std::array<unsigned char, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

Sha256Digest sha256(std::string_view bytes);

// HMAC with SHA-256 (a key longer than a block is hashed first, as the construction says).
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);

// Compares two digests in time that does not depend on where they first differ.
bool digests_equal(const Sha256Digest& a, const Sha256Digest& b);

}  // namespace qv
