#pragma once
// Completion of one word of a command line, answered from the parser and the command table so
// it cannot drift from parsing. The shell scripts only hand the words over and show the answer.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.hpp"

namespace qv {

// The hidden first argument that asks for a completion instead of a run:
//   qv-cli __complete INDEX [WORD...]
// WORDs are the words after the program name, INDEX (from 0) the one being completed; it may be
// one past the last word (a new, empty word). Not option-shaped, so it never meets a flag.
inline constexpr std::string_view kCompleteCommand = "__complete";

struct Candidate {
  std::string word;
  std::string help;  // shown beside the word by the shells that show descriptions; may be empty
};

struct Completion {
  std::vector<Candidate> candidates;
  bool files = false;  // the shell completes file names itself (the value after a path option)
  // The part of the word that stays before any candidate or file name: "--file-path=" when the
  // value is written in the option's word, "-i" for an attached short value; empty otherwise.
  std::string value_prefix;
};

// What may stand at words[index], given words[0, index); words after it are not read. The part
// of words[index] typed so far (empty when index == words.size()) filters the candidates.
Completion complete(std::span<const std::string_view> words, std::size_t index, const CommandSpec& root);

// The answer as the shell scripts read it: a first line of directives (":" then "files" and/or
// "prefix=TEXT", blank separated), then one line per candidate, "WORD" or "WORD<TAB>HELP".
std::string completion_text(const Completion& completion);

}  // namespace qv
