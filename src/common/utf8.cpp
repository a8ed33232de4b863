#include "common/utf8.hpp"

#include <cstdint>
#include <cstring>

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

std::size_t valid_utf8_prefix(std::string_view text) {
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

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

}  // namespace qv
