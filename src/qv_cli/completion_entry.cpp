#include "qv_cli/completion_entry.hpp"

#include <limits>
#include <string>

#include "cli/completion.hpp"
#include "cli/flag_value.hpp"
#include "commands/command_tree.hpp"

namespace qv {

ExitStatus answer_completion(std::span<const std::string_view> args, const OutputSink& sink, const CommandSpec& root) {
  const std::optional<std::uint64_t> index =
      args.empty() ? std::nullopt : parse_unsigned(args[0], std::numeric_limits<std::size_t>::max());
  const std::span<const std::string_view> words = args.empty() ? args : args.subspan(1);
  if (!index || *index > words.size()) {
    write_all(sink.err, "error: usage: " + std::string(kProgramName) + " " + std::string(kCompleteCommand) +
                            " INDEX [WORD...] (INDEX at most the number of words)\n");
    return Exit::usage;
  }
  return write_output(completion_text(complete(words, static_cast<std::size_t>(*index), root)), Exit::ok, sink);
}

}  // namespace qv
