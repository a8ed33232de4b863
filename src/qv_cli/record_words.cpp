#include "qv_cli/record_words.hpp"

#include "qv_cli/failure_words.hpp"

namespace qv {

namespace {

JsonError without_last_read(JsonError error) {
  // What the reader expected after the token goes with it: a record has always ended where
  // the quote began.
  if (error.last_read) error.expected.reset();
  error.last_read.reset();
  return error;
}

}  // namespace

std::string placed_json_error_words(const JsonError& error) { return json_error_description(without_last_read(error)); }

std::string record_words(const Failure& failure) {
  if (const InvalidJson* json = failure.as<InvalidJson>()) {
    return command_line_words(Failure{InvalidJson{json->source, without_last_read(json->error)}});
  }
  return command_line_words(failure);
}

}  // namespace qv
