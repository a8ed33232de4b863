#pragma once
// The shared steps that turn a flag object and --json-data into one JSON body, and the
// post-assembly rules (defaults, merges, presence checks) that commands apply to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

// Flags win over --json-data: an object from --json-data gets every flag key written over it;
// any other JSON value is sent as it was given and the flags are dropped; no --json-data: the
// flag object.
Json merge_payload(Json flag_object, std::optional<Json> given);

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

}  // namespace qv
