#include "common/utf8.hpp"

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

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const LeadInfo info = lead_info(lead);
    // Walk the continuation bytes; the first one out of range ends the maximal subpart
    // and is looked at again as a possible lead byte.
    std::size_t j = i + 1;
    bool complete = info.needed > 0;
    for (int k = 0; k < info.needed; ++k, ++j) {
      const unsigned char low = k == 0 ? info.low : 0x80;
      const unsigned char high = k == 0 ? info.high : 0xBF;
      if (j >= n || static_cast<unsigned char>(bytes[j]) < low ||
          static_cast<unsigned char>(bytes[j]) > high) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  // Well-formed exactly when the lossy decoding has nothing to replace.
  return decode_utf8_lossy(text) == text;
}

}  // namespace qv
