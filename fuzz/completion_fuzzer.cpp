// Completion at every position of a command line: nothing offered is refused by the parser there.
// Input: the arguments, separated by NUL bytes (the program name is fixed).
// Invariants: for each index, every candidate written at that index (after the words before it)
// parses, or fails only for what is still to come (a subcommand, or the value the candidate
// itself takes); and an answer's text is one directive line plus one line per candidate.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/completion.hpp"
#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "fuzz/fuzz_support.hpp"

using qvfuzz::require;

namespace {

// The parser's word on `words`, or empty when it accepts them (or shows help).
std::string refusal(const std::vector<std::string_view>& words) {
  const qv::ParseResult parsed = qv::parse_command_line(words, qv::kProgramName);
  const auto* display = std::get_if<qv::Display>(&parsed);
  if (display == nullptr || display->exit_status == 0) return {};
  return display->message.empty() ? display->text : display->message;
}

// What a line may still lack once a candidate is written: a subcommand, or (after the stand-in
// value given to an option offered by name) a value of the option's own kind.
bool still_to_come(std::string_view message, bool stand_in) {
  return message == "a subcommand is required but one was not provided" ||
         (stand_in && message.starts_with("invalid value '1'"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> args = qvfuzz::nul_separated_args(input);

  for (std::size_t index = 0; index <= args.size(); ++index) {
    const qv::Completion answer = qv::complete(args, index);
    const std::string text = qv::completion_text(answer);
    require(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == answer.candidates.size() + 1,
            "answer lines do not match the candidates", text);
    for (const qv::Candidate& candidate : answer.candidates) {
      std::vector<std::string_view> words(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(index));
      const std::string word = answer.value_prefix + candidate.word;
      words.push_back(word);
      std::string message = refusal(words);
      const bool stand_in = message.starts_with("a value is required for ");  // an option offered by name
      if (stand_in) {
        words.push_back("1");
        message = refusal(words);
      }
      require(message.empty() || still_to_come(message, stand_in), "offered a word the parser refuses",
              word + ": " + message);
    }
  }
  return 0;
}
