#pragma once
// A flag's placeholder and JSON key as the generator reads them. Kept in this one file so the
// generator follows the table header when it derives these from the flag's name.
#include <string>

#include "main/command_table.hpp"

namespace qv {

inline std::string flag_placeholder(const FlagSpec& flag) { return std::string(flag.placeholder); }

inline std::string flag_json_key(const FlagSpec& flag) { return std::string(flag.json_key); }

}  // namespace qv
