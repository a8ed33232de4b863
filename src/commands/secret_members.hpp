#pragma once
// Bodies shown to people (--dry-run) keep the values of secret members out of sight.
#include <string>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"
#include "common/byte_buffer.hpp"

namespace qv {

// The body text with the value of every member named like one a secret flag writes (login's
// apiKey, a proxy password, an encryption key) replaced by "<redacted>", at any depth and
// whatever gave the value: the flag, --json-data or --json-file. The names come from every
// command under `root`, not only the running one: a proxy password inside another command's
// --json-data is as secret there. Other text is left as written, byte for byte; a text that is
// not one JSON value is left whole.
std::string redact_secret_members(std::string_view body, const CommandSpec& root = command_tree());

// The same text appended to `out`, the body used up as it is copied: its pages are handed back
// a slice at a time, so a large body and what is shown of it are never both whole in memory.
// Throws std::bad_alloc when `out` cannot grow.
void append_redacted_body(ByteBuffer& out, std::string&& body, const CommandSpec& root = command_tree());

}  // namespace qv
