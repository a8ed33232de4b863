/*
 * Fills the three markers by running one full replacement pass for each over a copy of the text.
 */
#include "docgen/script_text.hpp"

#include "cli/completion.hpp"
#include "commands/command_tree.hpp"

namespace qv::docgen {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a replacement holding its own marker is not
  // expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string fill_names(std::string_view text) {
  std::string identifier(kProgramName);
  for (char& c : identifier) {
    if (c == '-') c = '_';
  }
  std::string out(text);
  replace_all(out, "@fn@", identifier);
  replace_all(out, "@prog@", kProgramName);
  replace_all(out, "@complete@", kCompleteCommand);
  return out;
}

}  // namespace qv::docgen
