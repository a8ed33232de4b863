#pragma once
// Sixteen bytes compared at once, for the loops that look at every byte of an answer: SSE2 on
// x86-64 (every such processor has it), NEON on 64-bit ARM. Elsewhere QV_BYTE_BLOCKS is 0 and
// the callers keep to their byte-by-byte loops, which give the same results.
//
// A comparison gives a block with all bits set in the bytes where it holds; bits() turns that
// into a Mask with kMaskBitsPerByte bits a byte, byte 0 lowest, so a byte's place is its bit
// index divided by kMaskBitsPerByte and "the byte k places later" is a shift by k of them.
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QV_BYTE_BLOCKS 1
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define QV_BYTE_BLOCKS 1
#else
#define QV_BYTE_BLOCKS 0
#endif

#if QV_BYTE_BLOCKS

namespace qv::blocks {

constexpr std::size_t kBlockBytes = 16;
using Mask = std::uint64_t;

#if defined(__SSE2__)

using Block = __m128i;
constexpr int kMaskBitsPerByte = 1;
constexpr Mask kWholeMask = 0xFFFF;

inline Block load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(char* p, Block b) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b); }
inline Block splat(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
inline Block either(Block a, Block b) { return _mm_or_si128(a, b); }
inline Block both(Block a, Block b) { return _mm_and_si128(a, b); }
inline Block exclusive(Block a, Block b) { return _mm_xor_si128(a, b); }
inline Block equal(Block a, unsigned char c) { return _mm_cmpeq_epi8(a, splat(c)); }
// The bytes read as signed numbers: ASCII is 0..127, every other byte negative.
inline Block below_signed(Block a, unsigned char c) { return _mm_cmplt_epi8(a, splat(c)); }
inline Block above_signed(Block a, unsigned char c) { return _mm_cmpgt_epi8(a, splat(c)); }
inline Block below_unsigned(Block a, unsigned char c) {
  // a < c exactly where a == min(a, c - 1); c is never 0 here.
  const Block limit = splat(static_cast<unsigned char>(c - 1));
  return _mm_cmpeq_epi8(_mm_min_epu8(a, limit), a);
}
inline Block equal_bytes(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
inline Block larger_bytes(Block a, Block b) { return _mm_max_epu8(a, b); }
// a - c per byte, 0 where that would be negative.
inline Block minus_floored(Block a, unsigned char c) { return _mm_subs_epu8(a, splat(c)); }
inline Block zero_block() { return _mm_setzero_si128(); }
// The block the bytes would make if they went on from the end of `before`: byte i is the one
// `places` bytes before byte i of `current`.
template <int places>
inline Block shifted_in(Block current, Block before) {
  return _mm_or_si128(_mm_slli_si128(current, places), _mm_srli_si128(before, 16 - places));
}
inline Mask bits(Block b) { return static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(b))); }
// Bytes from 0x80 on.
inline Mask high_bits(Block b) { return bits(b); }
inline bool all_zero(Block b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_setzero_si128())) == 0xFFFF; }
// Per byte, one more where a comparison held (its bytes are all ones, minus one).
inline Block count_in(Block counts, Block held) { return _mm_sub_epi8(counts, held); }
// The sum of the sixteen byte counts.
inline std::size_t sum_of_counts(Block counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

#else  // NEON

using Block = uint8x16_t;
constexpr int kMaskBitsPerByte = 4;
constexpr Mask kWholeMask = ~Mask{0};

inline Block load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
inline void store(char* p, Block b) { vst1q_u8(reinterpret_cast<std::uint8_t*>(p), b); }
inline Block splat(unsigned char c) { return vdupq_n_u8(c); }
inline Block either(Block a, Block b) { return vorrq_u8(a, b); }
inline Block both(Block a, Block b) { return vandq_u8(a, b); }
inline Block exclusive(Block a, Block b) { return veorq_u8(a, b); }
inline Block equal(Block a, unsigned char c) { return vceqq_u8(a, splat(c)); }
inline Block below_signed(Block a, unsigned char c) {
  return vcltq_s8(vreinterpretq_s8_u8(a), vdupq_n_s8(static_cast<std::int8_t>(c)));
}
inline Block above_signed(Block a, unsigned char c) {
  return vcgtq_s8(vreinterpretq_s8_u8(a), vdupq_n_s8(static_cast<std::int8_t>(c)));
}
inline Block below_unsigned(Block a, unsigned char c) { return vcltq_u8(a, splat(c)); }
// Each byte's top four bits after a narrowing shift: four mask bits a byte in one 64-bit lane.
inline Mask bits(Block b) { return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(b), 4)), 0); }
inline Mask high_bits(Block b) { return bits(vcltq_s8(vreinterpretq_s8_u8(b), vdupq_n_s8(0))); }
inline bool all_zero(Block b) { return vmaxvq_u8(b) == 0; }
inline Block count_in(Block counts, Block held) { return vsubq_u8(counts, held); }
inline std::size_t sum_of_counts(Block counts) { return vaddlvq_u8(counts); }
inline Block equal_bytes(Block a, Block b) { return vceqq_u8(a, b); }
inline Block larger_bytes(Block a, Block b) { return vmaxq_u8(a, b); }
inline Block minus_floored(Block a, unsigned char c) { return vqsubq_u8(a, splat(c)); }
inline Block zero_block() { return vdupq_n_u8(0); }
template <int places>
inline Block shifted_in(Block current, Block before) {
  return vextq_u8(before, current, 16 - places);
}

#endif

// The mask moved so each byte's bits stand at the byte `places` later in the same block; what
// falls off the end belongs to the next block (carried_over).
inline Mask later(Mask m, int places) { return (m << (places * kMaskBitsPerByte)) & kWholeMask; }
inline Mask carried_over(Mask m, int places) {
  return m >> ((static_cast<int>(kBlockBytes) - places) * kMaskBitsPerByte);
}
// The place of the first byte the mask marks; the mask is not empty.
inline std::size_t first_marked(Mask m) { return static_cast<std::size_t>(std::countr_zero(m)) / kMaskBitsPerByte; }
// The mask without its first marked byte.
inline Mask without_first(Mask m) {
  if constexpr (kMaskBitsPerByte == 1) {
    return m & (m - 1);
  } else {
    return m & ~(((Mask{1} << kMaskBitsPerByte) - 1) << (first_marked(m) * kMaskBitsPerByte));
  }
}

}  // namespace qv::blocks

#endif
