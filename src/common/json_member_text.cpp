#include "common/json_member_text.hpp"

#include "common/json_tokens.hpp"

namespace qv {

std::size_t squeeze_blanks_between_tokens(char* out, const char* in, std::size_t size) {
  std::size_t kept = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = in[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (is_json_blank(c)) {
      continue;
    } else if (c == '"') {
      in_string = true;
    }
    out[kept++] = c;
  }
  return kept;
}

std::string without_blanks_between_tokens(std::string_view json_text) {
  std::string out(json_text.size(), '\0');
  out.resize(squeeze_blanks_between_tokens(out.data(), json_text.data(), json_text.size()));
  return out;
}

std::optional<std::string> member_value_text(std::string_view object_text, std::string_view key) {
  if (object_text.starts_with("\xEF\xBB\xBF")) object_text.remove_prefix(3);
  JsonCursor scan(object_text);
  if (!scan.take('{')) return std::nullopt;
  std::optional<std::string> found;
  if (scan.take('}')) return found;
  do {
    scan.skip_blanks();
    const std::size_t key_start = scan.position();
    if (!scan.skip_string()) return std::nullopt;
    const std::optional<std::string> name =
        decoded_member_name(object_text.substr(key_start, scan.position() - key_start));
    if (!scan.take(':') || !scan.skip_blanks()) return std::nullopt;
    const std::size_t value_start = scan.position();
    if (!scan.skip_value()) return std::nullopt;
    if (name == key) {
      found = without_blanks_between_tokens(object_text.substr(value_start, scan.position() - value_start));
    }
  } while (scan.take(','));
  if (!scan.take('}')) return std::nullopt;
  return found;
}

}  // namespace qv
