#include "docgen/example_wrap.hpp"

#include <vector>

#include "commands/command_tree.hpp"

namespace qv::docgen {

namespace {

// Shell words split at blanks outside quotes; each keeps its quotes.
std::vector<std::string_view> shell_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  char quote = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == ' ') {
      if (start != std::string_view::npos) words.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    if (c == '\'' || c == '"') quote = c;
  }
  return words;
}

// A '...' word cut just after each comma that separates JSON members or items (not inside a
// JSON string), so every piece but the last ends in a comma.
std::vector<std::string_view> json_pieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  bool in_string = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',') {
      pieces.push_back(word.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  pieces.push_back(word.substr(start));
  return pieces;
}

// A flag and its value stay together on one line where they fit.
std::vector<std::vector<std::string_view>> flag_units(const std::vector<std::string_view>& words) {
  std::vector<std::vector<std::string_view>> units;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (words[w].starts_with('-') && w + 1 < words.size() && !words[w + 1].starts_with('-')) {
      units.push_back({words[w], words[w + 1]});
      ++w;
    } else {
      units.push_back({words[w]});
    }
  }
  return units;
}

std::string wrap_line(std::string_view line, std::size_t width) {
  const std::size_t indent = line.find_first_not_of(' ');
  const std::string more(indent + 2, ' ');
  const auto units = flag_units(shell_words(line));
  std::string out(indent, ' ');
  std::size_t line_start = 0;  // where the current output line begins in `out`
  bool line_empty = true;      // nothing but indentation on the current line yet
  const auto room = [&](std::size_t extra) { return out.size() - line_start + extra <= width; };
  const auto new_line = [&](bool continued) {
    if (continued) out += " \\";
    out += '\n';
    line_start = out.size();
    out += more;
    line_empty = true;
  };
  const auto put = [&](std::string_view text, std::size_t tail) {
    if (!line_empty && !room(1 + text.size() + tail)) new_line(true);
    if (!line_empty) out += ' ';
    if (room(text.size() + tail) || !text.starts_with('\'')) {
      out += text;
      line_empty = false;
      return;
    }
    // Too long for any line: broken inside its quotes, where JSON allows white space.
    for (const std::string_view piece : json_pieces(text)) {
      if (!line_empty && !room(piece.size())) new_line(false);
      out += piece;
      line_empty = false;
    }
  };
  for (std::size_t u = 0; u < units.size(); ++u) {
    const std::size_t tail = u + 1 < units.size() ? 2 : 0;  // room for " \" unless it is the last
    const auto& unit = units[u];
    const std::size_t size = unit.size() == 2 ? unit[0].size() + 1 + unit[1].size() : unit[0].size();
    if (unit.size() == 2 && size + more.size() + tail <= width) {
      if (!line_empty && !room(1 + size + tail)) new_line(true);
      put(std::string(unit[0]) + " " + std::string(unit[1]), tail);
      continue;
    }
    for (std::size_t w = 0; w < unit.size(); ++w) put(unit[w], w + 1 < unit.size() ? 2 : tail);
  }
  return out;
}

}  // namespace

std::string wrap_command_lines(std::string_view text, std::size_t width) {
  const std::string command = std::string(kProgramName) + " ";
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const std::size_t indent = line.find_first_not_of(' ');
    const bool runs_command = indent != std::string_view::npos && line.substr(indent).starts_with(command);
    out += runs_command && line.size() > width ? wrap_line(line, width) : std::string(line);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace qv::docgen
