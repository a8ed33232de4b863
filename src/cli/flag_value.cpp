/*
 * Checks the text of one flag value and turns it into JSON, or into the reason it is refused. The
 * flag's kind picks the rule; integer kinds share one digit reader, bounded by the kind's largest
 * value.
 */
#include "cli/flag_value.hpp"
#include "common/json_text.hpp"

#include <limits>
#include <string>

namespace qv {

std::uint64_t max_for(FlagKind kind) {
  switch (kind) {
    case FlagKind::U8:
    case FlagKind::U8List: return std::numeric_limits<std::uint8_t>::max();
    case FlagKind::U16: return std::numeric_limits<std::uint16_t>::max();
    case FlagKind::U32: return std::numeric_limits<std::uint32_t>::max();
    // U64 and U64List land here, as would any kind that isn't an integer.
    default: return std::numeric_limits<std::uint64_t>::max();
  }
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value can't overflow even at the 64-bit limit. With max
    // 255 and value 25, digit 5 passes (25 > 25 is false) and gives 255, while digit 6 is refused
    // (25 > 24).
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_list_kind(FlagKind kind) {
  return kind == FlagKind::TextList || kind == FlagKind::U8List || kind == FlagKind::U64List;
}

Result<Json> parse_flag_value(const FlagSpec& flag, std::string_view text) {
  switch (flag.kind) {
    case FlagKind::Text:
    case FlagKind::TextList: return Json(std::string(text));
    case FlagKind::Bool:
      if (text == "true") return Json(true);
      if (text == "false") return Json(false);
      return Error{"expected 'true' or 'false'"};
    case FlagKind::U8:
    case FlagKind::U16:
    case FlagKind::U32:
    case FlagKind::U64:
    case FlagKind::U8List:
    case FlagKind::U64List: {
      const std::uint64_t max = max_for(flag.kind);
      if (auto n = parse_unsigned(text, max)) return Json(*n);
      return Error{"expected a whole number from 0 to " + std::to_string(max)};
    }
    // The text is ignored: being present is the value.
    case FlagKind::Switch: return Json(true);
    case FlagKind::Checked:
      if (flag.check == nullptr) return Json(std::string(text));
      return flag.check(text);
  }
  return Error{"unsupported flag kind"};
}

}  // namespace qv
