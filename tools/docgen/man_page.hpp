#pragma once
// The man page qv-cli(1), in roff with the man macros and one tbl table (EXIT STATUS).
#include <string>
#include <string_view>
#include <vector>

#include "docgen/command_view.hpp"

namespace qv::docgen {

// date: shown in the page footer, as the build gives it ("2026-12-15").
std::string man_page(const std::vector<LevelView>& levels, std::string_view date);

}  // namespace qv::docgen
