#pragma once
// Why a text is not one JSON value, as facts: where the reader stopped, what it found wrong there,
// the token it was reading and what it would have taken instead. Each front end words it for its
// own reader: a batch record, say, leaves out the token, which may quote a cut-short item back.
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct JsonError {
  struct Place {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
  };
  std::optional<Place> place;            // none for a fault of the whole text (a number out of range)
  std::string what;                      // "syntax error while parsing value - invalid literal"
  std::optional<std::string> last_read;  // the token it was reading, as the reader quotes it: "tru"
  std::optional<std::string> expected;   // what it would have taken there: "end of input", "']'"
};

// The reader's whole description, in its library's form:
//   parse error at line <line>, column <column>: <what>; last read: '<token>'; expected <expected>
// each part only when the error has it.
std::string json_error_description(const JsonError& error);

}  // namespace qv
