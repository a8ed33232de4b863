#pragma once
// Fixed script text with @fn@ (the program name as a shell identifier, "qv_cli"), @prog@
// ("qv-cli") and @help@ (the entry for the help subcommand, as the script quotes it) filled in.
#include <string>
#include <string_view>

namespace qv::docgen {

std::string fill_names(std::string_view text, std::string_view help_entry = {});

}  // namespace qv::docgen
