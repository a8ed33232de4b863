#pragma once
// The man page qv-mcp(1): the server's options from its option table, its tools from the tool
// catalog (so from the command table), and the protocol it speaks.
#include <string>
#include <string_view>

namespace qv::docgen {

// date: shown in the page footer, as the build gives it ("2026-12-15").
std::string mcp_man_page(std::string_view date);

}  // namespace qv::docgen
