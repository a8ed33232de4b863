#include "common/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/byte_blocks.hpp"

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

}  // namespace
#endif

std::size_t valid_utf8_prefix(std::string_view text) {
#if QV_BYTE_BLOCKS
  return valid_utf8_prefix_in_blocks(text);
#else
  return valid_utf8_prefix_bytewise(text);
#endif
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
    if (back > 1 && (static_cast<unsigned char>(tail[1]) < info.low ||
                     static_cast<unsigned char>(tail[1]) > info.high)) {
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
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + kBlockBytes <= text.size(); i += kBlockBytes) {
    continuations += marked_bytes(bits(below_signed(load(text.data() + i), 0xC0)));
  }
  return i - continuations + count_non_continuation_bytes_bytewise(text.substr(i));
#else
  return count_non_continuation_bytes_bytewise(text);
#endif
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

}  // namespace qv
