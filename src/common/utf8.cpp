#include "common/utf8.hpp"

#include <cstdint>
#include <cstring>

#include "common/byte_blocks.hpp"

// AVX2 where the compiler can target it function by function and the processor may have it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && QV_BYTE_BLOCKS
#include <immintrin.h>
#define QV_WIDE_BLOCKS 1
#else
#define QV_WIDE_BLOCKS 0
#endif

namespace qv {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bounds of the first continuation byte after a lead byte; 0 needed bytes marks an invalid lead.
// The narrowed ranges after E0, ED, F0 and F4 exclude overlongs, surrogates and values past U+10FFFF.
struct LeadInfo {
  int needed;
  unsigned char low;
  unsigned char high;
};

LeadInfo lead_info(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// Length of the sequence starting at `i` when it is complete and well-formed, else 0. Where it is
// not, the bytes up to the returned `end` form one maximal invalid subpart.
std::size_t sequence_length(std::string_view bytes, std::size_t i, std::size_t* end) {
  const LeadInfo info = lead_info(static_cast<unsigned char>(bytes[i]));
  // The first continuation byte out of range ends the maximal subpart and is looked at again as
  // a possible lead byte.
  std::size_t j = i + 1;
  bool complete = info.needed > 0;
  for (int k = 0; k < info.needed; ++k, ++j) {
    const unsigned char low = k == 0 ? info.low : 0x80;
    const unsigned char high = k == 0 ? info.high : 0xBF;
    if (j >= bytes.size() || static_cast<unsigned char>(bytes[j]) < low ||
        static_cast<unsigned char>(bytes[j]) > high) {
      complete = false;
      break;
    }
  }
  *end = j;
  return complete ? j - i : 0;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Answers are mostly ASCII: sixteen bytes are checked per step before looking at any one byte.
std::size_t skip_ascii(const char* data, std::size_t i, std::size_t n) {
  while (i + 16 <= n) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, data + i + 8, 8);
    if (((a | b) & kHighBits) != 0) break;
    i += 16;
  }
  if (i + 8 <= n) {
    std::uint64_t a;
    std::memcpy(&a, data + i, 8);
    if ((a & kHighBits) == 0) i += 8;
  }
  while (i < n && static_cast<unsigned char>(data[i]) < 0x80) ++i;
  return i;
}

bool is_continuation(const char* p) { return (static_cast<unsigned char>(*p) & 0xC0) == 0x80; }

}  // namespace

std::size_t valid_utf8_prefix_bytewise(std::string_view text) {
  const std::size_t n = text.size();
  const char* data = text.data();
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(data, i, n);
    if (i >= n) return n;
    // The common characters outside ASCII (two bytes: Latin, Greek, Cyrillic...; three bytes with
    // no narrowed second byte: most of the BMP) are taken here without the general lookup.
    const auto lead = static_cast<unsigned char>(data[i]);
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && is_continuation(data + i + 1)) {
      i += 2;
      continue;
    }
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < n && is_continuation(data + i + 1) &&
        is_continuation(data + i + 2)) {
      i += 3;
      continue;
    }
    std::size_t end;
    const std::size_t length = sequence_length(text, i, &end);
    if (length == 0) return i;
    i += length;
  }
}

#if QV_BYTE_BLOCKS
namespace {

// Where a character begins at or before `i`, such that everything before it is known to be
// well-formed: the bytes before `i` were checked but for a character they end in the middle of,
// whose lead is among the last three of them.
std::size_t last_character_start(const char* data, std::size_t i) {
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    if (!is_continuation(data + i - back)) return i - back;
  }
  return i;
}

// Each rule gives a block whose nonzero bytes mark where it is broken.
//
// A continuation byte must stand exactly where a lead byte before it asks for one. With only
// two-byte leads in sight, the byte before tells.
inline blocks::Block broken_pairs(blocks::Block x, blocks::Block before) {
  using namespace blocks;
  const Block not_asked = equal_bytes(minus_floored(shifted_in<1>(x, before), 0xBF), zero_block());
  return equal_bytes(not_asked, below_signed(x, 0xC0));  // asked for but absent, or there unasked
}

// Every rule: leads of three and four bytes ask for the bytes two and three places on as well;
// no byte may be C0, C1 or above F4; the byte after E0, ED, F0 and F4 has a narrower range (no
// overlongs, no surrogates, nothing past U+10FFFF).
inline blocks::Block broken_rules(blocks::Block x, blocks::Block before) {
  using namespace blocks;
  const Block p1 = shifted_in<1>(x, before);
  const Block asked = either(minus_floored(p1, 0xBF), either(minus_floored(shifted_in<2>(x, before), 0xDF),
                                                             minus_floored(shifted_in<3>(x, before), 0xEF)));
  Block broken = equal_bytes(equal_bytes(asked, zero_block()), below_signed(x, 0xC0));
  broken = either(broken, minus_floored(x, 0xF4));
  broken = either(broken, equal(both(x, splat(0xFE)), 0xC0));
  broken = either(broken, both(equal(p1, 0xE0), below_signed(x, 0xA0)));
  broken = either(broken, both(equal(p1, 0xED), above_signed(x, 0x9F)));
  broken = either(broken, both(equal(p1, 0xF0), below_signed(x, 0x90)));
  return either(broken, both(equal(p1, 0xF4), above_signed(x, 0x8F)));
}

// Every rule for the four blocks of a step; apart from the loop, so the common steps' code does
// not have to make room for it.
[[gnu::noinline]] bool step_keeps_all_rules(const char* step, blocks::Block before) {
  using namespace blocks;
  const Block x0 = load(step);
  const Block x1 = load(step + 16);
  const Block x2 = load(step + 32);
  const Block x3 = load(step + 48);
  return all_zero(either(either(broken_rules(x0, before), broken_rules(x1, x0)),
                         either(broken_rules(x2, x1), broken_rules(x3, x2))));
}

// Four blocks a step. A step of ASCII after a complete character is passed at once; one with
// nothing from E0 on and no C0 or C1 (ASCII and the two-byte characters of most scripts) needs
// only the pair rule, as long as the step before it had no longer leads either; any other step
// gets every rule. The first step that breaks one is read again byte by byte from the start of
// the character it breaks into, so the prefix found is exactly the byte-by-byte one.
std::size_t valid_utf8_prefix_in_blocks(std::string_view text) {
  using namespace blocks;
  constexpr std::size_t kStep = 4 * kBlockBytes;
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  Block before = zero_block();  // the last block of the step before
  bool long_leads_before = false;
  for (; i + kStep <= n; i += kStep) {
    const Block x0 = load(data + i);
    const Block x1 = load(data + i + 16);
    const Block x2 = load(data + i + 32);
    const Block x3 = load(data + i + 48);
    if (!long_leads_before) {
      const bool after_ascii = (high_bits(before) >> ((kBlockBytes - 1) * kMaskBitsPerByte)) == 0;
      if (after_ascii && high_bits(either(either(x0, x1), either(x2, x3))) == 0) {
        before = x3;
        continue;
      }
      const Block pairs = either(either(broken_pairs(x0, before), broken_pairs(x1, x0)),
                                 either(broken_pairs(x2, x1), broken_pairs(x3, x2)));
      // C0 and C1 are the only bytes that turn into FE and FF when 3E is flipped in them.
      const Block flip = splat(0x3E);
      const Block largest = larger_bytes(larger_bytes(x0, x1), larger_bytes(x2, x3));
      const Block largest_flipped = larger_bytes(larger_bytes(exclusive(x0, flip), exclusive(x1, flip)),
                                                 larger_bytes(exclusive(x2, flip), exclusive(x3, flip)));
      if (all_zero(either(pairs, either(minus_floored(largest, 0xDF), minus_floored(largest_flipped, 0xFD))))) {
        before = x3;
        continue;
      }
    }
    if (!step_keeps_all_rules(data + i, before)) break;
    long_leads_before = !all_zero(minus_floored(x3, 0xDF));
    before = x3;
  }
  const std::size_t start = last_character_start(data, i);
  return start + valid_utf8_prefix_bytewise(text.substr(start));
}

#if QV_WIDE_BLOCKS
// The same reading in blocks of 32 bytes, for the x86-64 processors that have AVX2 (asked once,
// at the first call): twice the bytes an instruction, and none of the register copies that the
// two-operand SSE2 instructions need. Only these functions are compiled for AVX2, so nothing
// else in the program depends on it.
#define QV_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

QV_WIDE __m256i wide_splat(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
QV_WIDE __m256i wide_floored(__m256i a, unsigned char c) { return _mm256_subs_epu8(a, wide_splat(c)); }
QV_WIDE __m256i wide_equal(__m256i a, unsigned char c) { return _mm256_cmpeq_epi8(a, wide_splat(c)); }
QV_WIDE __m256i wide_below_signed(__m256i a, unsigned char c) { return _mm256_cmpgt_epi8(wide_splat(c), a); }
QV_WIDE __m256i wide_above_signed(__m256i a, unsigned char c) { return _mm256_cmpgt_epi8(a, wide_splat(c)); }
QV_WIDE bool wide_all_zero(__m256i a) { return _mm256_testz_si256(a, a) != 0; }
template <int places>
QV_WIDE __m256i wide_shifted_in(__m256i current, __m256i before) {
  // The lane pair (before's upper half, current's lower half), then per lane the bytes that
  // precede each of current's.
  return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(before, current, 0x21), 16 - places);
}

QV_WIDE __m256i wide_broken_pairs(__m256i x, __m256i before) {
  const __m256i not_asked =
      _mm256_cmpeq_epi8(wide_floored(wide_shifted_in<1>(x, before), 0xBF), _mm256_setzero_si256());
  return _mm256_cmpeq_epi8(not_asked, wide_below_signed(x, 0xC0));
}

QV_WIDE __m256i wide_broken_rules(__m256i x, __m256i before) {
  const __m256i p1 = wide_shifted_in<1>(x, before);
  const __m256i asked =
      _mm256_or_si256(wide_floored(p1, 0xBF), _mm256_or_si256(wide_floored(wide_shifted_in<2>(x, before), 0xDF),
                                                              wide_floored(wide_shifted_in<3>(x, before), 0xEF)));
  __m256i broken = _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(asked, _mm256_setzero_si256()), wide_below_signed(x, 0xC0));
  broken = _mm256_or_si256(broken, wide_floored(x, 0xF4));
  broken = _mm256_or_si256(broken, wide_equal(_mm256_and_si256(x, wide_splat(0xFE)), 0xC0));
  broken = _mm256_or_si256(broken, _mm256_and_si256(wide_equal(p1, 0xE0), wide_below_signed(x, 0xA0)));
  broken = _mm256_or_si256(broken, _mm256_and_si256(wide_equal(p1, 0xED), wide_above_signed(x, 0x9F)));
  broken = _mm256_or_si256(broken, _mm256_and_si256(wide_equal(p1, 0xF0), wide_below_signed(x, 0x90)));
  return _mm256_or_si256(broken, _mm256_and_si256(wide_equal(p1, 0xF4), wide_above_signed(x, 0x8F)));
}

[[gnu::target("avx2")]] std::size_t valid_utf8_prefix_in_wide_blocks(std::string_view text) {
  constexpr std::size_t kStep = 64;
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  __m256i before = _mm256_setzero_si256();
  bool long_leads_before = false;
  for (; i + kStep <= n; i += kStep) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    if (!long_leads_before) {
      const bool after_ascii = (static_cast<unsigned>(_mm256_movemask_epi8(before)) >> 31) == 0;
      if (after_ascii && _mm256_movemask_epi8(_mm256_or_si256(x0, x1)) == 0) {
        before = x1;
        continue;
      }
      const __m256i pairs = _mm256_or_si256(wide_broken_pairs(x0, before), wide_broken_pairs(x1, x0));
      const __m256i flip = wide_splat(0x3E);
      const __m256i largest = _mm256_max_epu8(x0, x1);
      const __m256i largest_flipped = _mm256_max_epu8(_mm256_xor_si256(x0, flip), _mm256_xor_si256(x1, flip));
      if (wide_all_zero(_mm256_or_si256(
              pairs, _mm256_or_si256(wide_floored(largest, 0xDF), wide_floored(largest_flipped, 0xFD))))) {
        before = x1;
        continue;
      }
    }
    if (!wide_all_zero(_mm256_or_si256(wide_broken_rules(x0, before), wide_broken_rules(x1, x0)))) break;
    long_leads_before = !wide_all_zero(wide_floored(x1, 0xDF));
    before = x1;
  }
  const std::size_t start = last_character_start(data, i);
  return start + valid_utf8_prefix_bytewise(text.substr(start));
}
#undef QV_WIDE

bool wide_blocks_usable() {
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return usable;
}
#endif

}  // namespace
#endif

std::size_t valid_utf8_prefix(std::string_view text) {
#if QV_WIDE_BLOCKS
  if (wide_blocks_usable()) return valid_utf8_prefix_in_wide_blocks(text);
#endif
#if QV_BYTE_BLOCKS
  return valid_utf8_prefix_in_blocks(text);
#else
  return valid_utf8_prefix_bytewise(text);
#endif
}

std::vector<std::size_t> utf8_block_widths() {
  std::vector<std::size_t> widths;
#if QV_BYTE_BLOCKS
  widths.push_back(16);
#endif
#if QV_WIDE_BLOCKS
  if (wide_blocks_usable()) widths.push_back(32);
#endif
  return widths;
}

std::size_t valid_utf8_prefix_in_blocks_of(std::size_t width, std::string_view text) {
#if QV_WIDE_BLOCKS
  if (width == 32 && wide_blocks_usable()) return valid_utf8_prefix_in_wide_blocks(text);
#endif
#if QV_BYTE_BLOCKS
  if (width == 16) return valid_utf8_prefix_in_blocks(text);
#endif
  return valid_utf8_prefix_bytewise(text);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t valid = valid_utf8_prefix(bytes);
    out.append(bytes.substr(0, valid));
    if (valid == bytes.size()) break;
    std::size_t end;
    (void)sequence_length(bytes, valid, &end);
    out += kReplacement;
    bytes.remove_prefix(end);
  }
  return out;
}

std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  std::size_t end = 0;
  const std::size_t length = sequence_length(text, 0, &end);
  return text.substr(0, length > 0 ? length : 1);
}

CutCharacter cut_character_at_end(std::string_view text) {
  // A character is at most four bytes, so its lead byte is among the last four.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const std::string_view tail = text.substr(text.size() - back);
    const auto b = static_cast<unsigned char>(tail[0]);
    if (b >= 0x80 && b <= 0xBF) continue;  // a continuation byte: the lead is further back
    const LeadInfo info = lead_info(b);
    const auto needed = static_cast<std::size_t>(info.needed);
    if (needed < back) return {};  // ASCII, an invalid lead, or a character already complete
    // The byte after the lead must fit it, or no continuation can make the character whole.
    if (back > 1 &&
        (static_cast<unsigned char>(tail[1]) < info.low || static_cast<unsigned char>(tail[1]) > info.high)) {
      return {};
    }
    return {back, needed + 1 - back};
  }
  return {};
}

std::size_t count_non_continuation_bytes_bytewise(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::size_t count_non_continuation_bytes(std::string_view text) {
#if QV_BYTE_BLOCKS
  using namespace blocks;
  // Each byte of the counts counts the continuation bytes in its place, and is added up before
  // it could pass 255.
  constexpr std::size_t kBlocksPerSum = 255;
  std::size_t continuations = 0;
  std::size_t i = 0;
  while (i + kBlockBytes <= text.size()) {
    Block counts = zero_block();
    for (std::size_t k = 0; k < kBlocksPerSum && i + kBlockBytes <= text.size(); ++k, i += kBlockBytes) {
      counts = count_in(counts, below_signed(load(text.data() + i), 0xC0));
    }
    continuations += sum_of_counts(counts);
  }
  return i - continuations + count_non_continuation_bytes_bytewise(text.substr(i));
#else
  return count_non_continuation_bytes_bytewise(text);
#endif
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

}  // namespace qv
