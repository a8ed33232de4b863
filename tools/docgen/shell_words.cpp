/*
 * Builds the quoted literals and colon-separated entries of the completion scripts; the option
 * entry is the option word with its help, flattened to one line, appended.
 */
#include "docgen/shell_words.hpp"

namespace qv::docgen {

std::string posix_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, a quote added and
      // the string reopened: it's gives 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string fish_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

std::string option_word(const OptionView& option) {
  std::string word = option.name + ":" + option.canonical + ":";
  // Without a short name the field stays empty but keeps its colon, so later fields hold their
  // positions.
  if (option.short_name != 0) word += option.short_name;
  word += ':';
  word += static_cast<char>(option.value);
  word += option.repeatable ? ":1" : ":0";
  word += option.offered ? ":1" : ":0";
  return word;
}

std::string described(std::string_view name, std::string_view about) {
  std::string entry(name);
  if (!about.empty()) {
    entry += ':';
    entry += one_line(about);
  }
  return entry;
}

std::string described(const OptionView& option) { return option_word(option) + ":" + one_line(option.help); }

std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\t') ? ' ' : c;
  return out;
}

}  // namespace qv::docgen
