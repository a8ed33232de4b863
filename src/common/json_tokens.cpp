#include "common/json_tokens.hpp"

#include <vector>

#include "common/json_text.hpp"

namespace qv {

bool JsonCursor::skip_string() {
  if (at_ >= text_.size() || text_[at_] != '"') return false;
  for (++at_; at_ < text_.size(); ++at_) {
    if (text_[at_] == '\\') {
      ++at_;
    } else if (text_[at_] == '"') {
      ++at_;
      return true;
    }
  }
  return false;
}

bool JsonCursor::skip_scalar() {
  const std::size_t start = at_;
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (is_json_blank(c) || c == ',' || c == ':' || c == '}' || c == ']' || c == '"' || c == '{' || c == '[') break;
    ++at_;
  }
  return at_ > start;
}

bool JsonCursor::skip_value() {
  if (!skip_blanks()) return false;
  if (text_[at_] == '"') return skip_string();
  if (text_[at_] != '{' && text_[at_] != '[') return skip_scalar();
  std::vector<char> open;
  while (skip_blanks()) {
    const char c = text_[at_];
    if (c == '"') {
      if (!skip_string()) return false;
      continue;
    }
    if (c == '{' || c == '[') open.push_back(c);
    if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
      open.pop_back();
      if (open.empty()) {
        ++at_;
        return true;
      }
    }
    ++at_;
  }
  return false;
}

std::optional<std::string> decoded_member_name(std::string_view token) {
  if (token.size() < 2) return std::nullopt;
  if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
  const Result<Json, JsonError> name = parse_json_value(token);
  if (!name || !name.value().is_string()) return std::nullopt;
  return name.value().get<std::string>();
}

}  // namespace qv
