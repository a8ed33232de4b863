#pragma once
// The program's own command tree, and the parser's entry points bound to it.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "cli/command_table.hpp"
#include "cli/completion.hpp"
#include "cli/parser.hpp"

namespace qv {

inline constexpr std::string_view kProgramName = "qv-cli";
// From the project's version in CMakeLists.txt, which the build hands every file.
inline constexpr std::string_view kVersion = QV_VERSION;

// The root: the top-level commands in help order and, as its options, the global rows.
const CommandSpec& command_tree();
// The global rows: the options every level accepts.
std::span<const FlagSpec> global_options();
// The global row of that name (or hidden alias), as an index into global_options().
std::optional<std::size_t> global_option_named(std::string_view name);

// The parser's entry points over the program's own tree.
[[nodiscard]] ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program);
[[nodiscard]] std::optional<std::variant<BatchLine, Display>> parse_batch_line(std::span<const std::string_view> args,
                                                                               std::string_view program);
[[nodiscard]] PartialParse parse_partial(std::span<const std::string_view> words);
Completion complete(std::span<const std::string_view> words, std::size_t index);

}  // namespace qv
