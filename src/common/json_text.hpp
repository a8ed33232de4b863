#pragma once
// JSON text in and out: the reader's messages made printable, and a compact writer that keeps
// keys in byte order and never recurses once per nesting level.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_error.hpp"
#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

// The JSON reader's description of a failure, without the library's bracketed error id:
// "parse error at line 1, column 1: syntax error while parsing value - ...".
std::string json_error_text(const Json::exception& e);

// Compact text, keys in byte order at every level. Never throws (but for memory).
std::string write_json(const Json& value);

// A string's text between its quotes as the compact writer escapes UTF-8: quote, backslash and
// the control characters (short forms where JSON has them, else \u00xx); everything else as it is.
void append_json_escaped(std::string& out, std::string_view text);

// Bytes as one JSON string, quotes included; bytes that are not UTF-8 read as U+FFFD.
std::string json_string(std::string_view bytes);

// The same text, the value used up on the way: a long string's pages are handed back to the
// system as it is copied, so a large body and its text are not both held whole.
// `size_hint`: room reserved up front, when the caller knows about how long the text will be
// (a body from given JSON text is about as long as that text), so a large text is not grown by
// doubling.
std::string write_json_consuming(Json&& value, std::size_t size_hint = 0);

// One JSON value of any kind from a whole text (trailing non-blank text is a failure), or what
// the reader found wrong: line, column, what it read. A repeated key: the last one wins. Never
// throws.
Result<Json, JsonError> parse_json_value(std::string_view text);

// A deep copy that walks nesting with an explicit stack.
Json copy_json(const Json& source);

// Value check of an object-valued flag: "invalid JSON object: <e>" or "expected a JSON object".
[[nodiscard]] Result<Json> parse_json_object_arg(std::string_view text);

}  // namespace qv
