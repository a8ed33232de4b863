#pragma once
// Fixed script text with @fn@ (the program name as a shell identifier, "qv_cli"), @prog@
// ("qv-cli") and @complete@ (the hidden first argument that asks for a completion) filled in.
#include <string>
#include <string_view>

namespace qv::docgen {

std::string fill_names(std::string_view text);

}  // namespace qv::docgen
