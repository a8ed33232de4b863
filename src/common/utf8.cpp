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

std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  const auto length = static_cast<std::size_t>(lead_info(static_cast<unsigned char>(text[0])).needed) + 1;
  if (length > 1 && length <= text.size() && is_valid_utf8(text.substr(0, length))) return text.substr(0, length);
  return text.substr(0, 1);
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

bool is_valid_utf8(std::string_view text) {
  // Well-formed exactly when the lossy decoding has nothing to replace.
  return decode_utf8_lossy(text) == text;
}

}  // namespace qv
