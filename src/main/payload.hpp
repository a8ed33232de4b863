#pragma once
// The shared steps that turn a flag object and --json-data into one JSON body, and the
// post-assembly rules (defaults, merges, presence checks) that commands apply to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

// The JSON reader's description of a failure, without the library's bracketed error id:
// "parse error at line 1, column 1: syntax error while parsing value - ...".
std::string json_error_text(const Json::exception& e);

// Compact text, keys in byte order at every level. Never throws.
std::string write_json(const Json& value);

// No option: nothing. Otherwise one JSON value of any kind, or
// "invalid JSON for --json-data: <e>". A repeated key: the last one wins.
Result<std::optional<Json>> parse_json_data(std::optional<std::string_view> text);

// Flags win over --json-data: an object from --json-data gets every flag key written over it;
// any other JSON value is sent as it was given and the flags are dropped; no --json-data: the
// flag object. Returns the body, or the parse_json_data error.
Result<Json> assemble_payload(Json flag_object, std::optional<std::string_view> json_data);

// The post-assembly rules need an object: "<cmd> payload must be a JSON object" otherwise.
std::optional<Error> require_payload_object(std::string_view label, const Json& body);

// Fill a key that is absent or null; any other value stays.
void default_number(Json& object, std::string_view key, std::uint64_t n);
void default_true(Json& object, std::string_view key);

// One-level merge of an object-valued flag; a non-object value replaces whatever is there.
void merge_object_field(Json& object, std::string_view key, const Json& value);

// Checks give an error message or nothing.
std::optional<Error> require_present(const Json& object, std::string_view key, std::string_view message);
std::optional<Error> require_non_empty_array(const Json& object, std::string_view key,
                                             std::string_view message);
std::optional<Error> require_target_ids(const Json& object, std::string_view label);

// The `id` of a body as path text: numbers in decimal (JSON writer's form for floats),
// non-empty strings unchanged.
Result<std::string> require_id_value(std::string_view label, const Json& body);

// Value check of an object-valued flag: "invalid JSON object: <e>" or "expected a JSON object".
Result<Json> parse_json_object_arg(std::string_view text);

}  // namespace qv
