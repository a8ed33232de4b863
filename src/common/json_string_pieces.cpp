#include "common/json_string_pieces.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "common/utf8.hpp"

namespace qv {

namespace {

// The escaping append_json_escaped does, into room known to be large enough (six bytes for each
// one in): no growing, no small appends, which a long text would spend most of its time on.
std::size_t escape_into(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  char* at = out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') {
      *at++ = c;
      continue;
    }
    *at++ = '\\';
    switch (c) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\b': *at++ = 'b'; break;
      case '\f': *at++ = 'f'; break;
      case '\n': *at++ = 'n'; break;
      case '\r': *at++ = 'r'; break;
      case '\t': *at++ = 't'; break;
      default:
        *at++ = 'u';
        *at++ = '0';
        *at++ = '0';
        *at++ = kHex[byte >> 4];
        *at++ = kHex[byte & 0xF];
    }
  }
  return static_cast<std::size_t>(at - out);
}

}  // namespace

bool put_json_string(std::string_view bytes, const std::function<bool(std::string_view)>& put, std::size_t slice) {
  if (!put("\"")) return false;
  slice = std::max<std::size_t>(slice, 4);  // room for any one character
  std::vector<char> room;                   // grown once, to what the largest slice needs
  std::string decoded;
  while (!bytes.empty()) {
    std::string_view part = bytes.substr(0, std::min(slice, bytes.size()));
    if (part.size() < bytes.size()) {
      // A character begun at the end of the slice goes whole into the next one, so the lossy
      // decoding sees what it would see in the whole text.
      part.remove_suffix(cut_character_at_end(part).present);
    }
    const std::size_t taken = part.size();
    if (!is_valid_utf8(part)) {
      decoded = decode_utf8_lossy(part);
      part = decoded;
    }
    if (room.size() < part.size() * 6) room.resize(part.size() * 6);
    if (!put(std::string_view(room.data(), escape_into(room.data(), part)))) return false;
    bytes.remove_prefix(taken);
  }
  return put("\"");
}

}  // namespace qv
