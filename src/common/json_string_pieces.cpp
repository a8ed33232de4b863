#include "common/json_string_pieces.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/json_string_scan.hpp"
#include "common/utf8.hpp"

namespace qv {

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
    if (!put(std::string_view(room.data(), escape_json_string_bytes(room.data(), part)))) return false;
    bytes.remove_prefix(taken);
  }
  return put("\"");
}

}  // namespace qv
