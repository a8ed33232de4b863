#pragma once
// Building one command's request body from its table entry, its flags and --json-data. The
// body stays a JSON value until the request plan writes it, once.
#include <string>

#include "cli/command_table.hpp"
#include "cli/parser.hpp"
#include "commands/body_rules.hpp"
#include "commands/run_options.hpp"

namespace qv {

// The flag object: each given flag's key, keys written always (null when absent) and the
// fixed `action` member where the entry asks for them.
[[nodiscard]] Json build_flag_object(const CommandSpec& command, const FlagValues& flags);

// The entry's own assembler, or the generic assembly followed by the entry's one-of, where the
// command line holds a body to it, and its post-assembly rules in order; the first failure ends it.
[[nodiscard]] Result<Json, BuildFailure> build_body(const BuildContext& ctx);

// The context views --json-data's text in `cli`, which must outlive it.
[[nodiscard]] BuildContext make_build_context(const Invocation& inv, const Cli& cli);

// What --json-data, --json-file or a given value gave the command: nothing, its one JSON value,
// or why the text is not one.
[[nodiscard]] Result<std::optional<Json>, BuildFailure> given_json(const BuildContext& ctx);

// --json-data's text (or another given text, named by `source`) as its one JSON value.
[[nodiscard]] Result<std::optional<Json>, BuildFailure> parse_given_json(std::optional<std::string_view> text,
                                                                         JsonOrigin source = JsonOrigin::text);

}  // namespace qv
