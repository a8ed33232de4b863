#pragma once
// Building one command's request body from its table entry, its flags and --json-data.
#include <optional>
#include <string>
#include <string_view>

#include "main/command_table.hpp"
#include "main/payload.hpp"
#include "main/parser.hpp"

namespace qv {

// The flag object: each given flag's key, keys written always (null when absent) and the
// fixed `action` member where the entry asks for them.
Json build_flag_object(const CommandSpec& command, const FlagValues& flags);

// Assembly, then the entry's post-assembly rules in order; the first failure ends it.
// An entry with its own assembler uses that instead.
Result<std::string> build_command_payload(const BuildContext& ctx);

// The per-group builders the dispatcher calls; each checks the group and runs the entry.
Result<std::string> build_login_payload(const BuildContext& ctx);
Result<std::string> build_env_payload(const BuildContext& ctx);
Result<std::string> build_cloudphone_payload(const BuildContext& ctx);
Result<std::string> build_group_payload(const BuildContext& ctx);
Result<std::string> build_tag_payload(const BuildContext& ctx);
Result<std::string> build_proxy_payload(const BuildContext& ctx);
Result<std::string> build_schedule_payload(const BuildContext& ctx);

BuildContext make_build_context(const Invocation& inv);

}  // namespace qv
