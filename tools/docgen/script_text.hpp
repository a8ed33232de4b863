#pragma once
// Fixed script text with @fn@ (the program name as a shell identifier, "qv_cli") and @prog@
// ("qv-cli") filled in.
#include <string>
#include <string_view>

namespace qv::docgen {

std::string fill_names(std::string_view text);

}  // namespace qv::docgen
