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

// The root: the top-level commands in help order and, as its options, the global rows.
const CommandSpec& command_tree();
// The global rows: the options every level accepts.
std::span<const FlagSpec> global_options();
// The global row of that name (or hidden alias), as an index into global_options().
std::optional<std::size_t> global_option_named(std::string_view name);

// The parser's entry points over the program's own tree.
ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program);
std::optional<std::variant<BatchLine, Display>> parse_batch_line(std::span<const std::string_view> args,
                                                                 std::string_view program);
PartialParse parse_partial(std::span<const std::string_view> words);
Completion complete(std::span<const std::string_view> words, std::size_t index);

}  // namespace qv
