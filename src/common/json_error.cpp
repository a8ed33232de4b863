#include "common/json_error.hpp"

namespace qv {

std::string json_error_description(const JsonError& error) {
  std::string text;
  if (error.place) {
    text = "parse error at line " + std::to_string(error.place->line) + ", column " +
           std::to_string(error.place->column) + ": ";
  }
  text += error.what;
  if (error.last_read) text += "; last read: '" + *error.last_read + "'";
  if (error.expected) text += "; expected " + *error.expected;
  return text;
}

}  // namespace qv
