#include "qv_cli/record_words.hpp"

#include "engine/failure_words.hpp"

namespace qv {

std::string without_read_text(std::string_view reader_message) {
  // The reader's own words come first, so the first mark is its own, never the input's.
  const std::size_t at = reader_message.find("; last read:");
  return std::string(reader_message.substr(0, at));
}

std::string record_words(const Failure& failure) {
  if (const InvalidJson* json = failure.as<InvalidJson>()) {
    Failure placed{InvalidJson{json->source, without_read_text(json->detail)}};
    return command_line_words(placed);
  }
  return command_line_words(failure);
}

}  // namespace qv
