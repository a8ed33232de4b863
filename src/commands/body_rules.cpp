#include "commands/body_rules.hpp"

#include <utility>

namespace qv {

namespace {

bool is_non_empty_array(const Json& object, const std::string& key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() && !it->empty();
}

// Defaults only fill keys that are absent or null; a value of any other kind stays.
void default_value(Json& object, std::string_view key, Json value) {
  if (!object.is_object()) return;
  Json& slot = object[std::string(key)];
  if (slot.is_null()) slot = std::move(value);
}

}  // namespace

Json merge_payload(Json flag_object, std::optional<Json> given) {
  if (!given) return flag_object;
  // A non-object --json-data is sent as given; the flags have nowhere to go.
  if (!given->is_object()) return std::move(*given);
  // Flags win over --json-data, whole value per key.
  if (flag_object.is_object()) {
    for (auto it = flag_object.begin(); it != flag_object.end(); ++it) (*given)[it.key()] = std::move(*it);
  }
  return std::move(*given);
}

std::optional<Error> require_payload_object(std::string_view label, const Json& body) {
  if (body.is_object()) return std::nullopt;
  return Error{std::string(label) + " payload must be a JSON object"};
}

void default_number(Json& object, std::string_view key, std::uint64_t n) { default_value(object, key, Json(n)); }

void default_true(Json& object, std::string_view key) { default_value(object, key, Json(true)); }

void merge_object_field(Json& object, std::string_view key, const Json& value) {
  if (!object.is_object()) return;
  Json& slot = object[std::string(key)];
  if (!value.is_object()) {
    slot = copy_json(value);
    return;
  }
  if (!slot.is_object()) slot = Json::object();
  // One level only: a member that is itself an object replaces the old member whole.
  for (const auto& [member, member_value] : value.items()) slot[member] = copy_json(member_value);
}

std::optional<Error> require_present(const Json& object, std::string_view key, std::string_view message) {
  if (object.is_object()) {
    const auto it = object.find(std::string(key));
    if (it != object.end() && !it->is_null()) return std::nullopt;
  }
  return Error{std::string(message)};
}

std::optional<Error> require_non_empty_array(const Json& object, std::string_view key,
                                             std::string_view message) {
  if (is_non_empty_array(object, std::string(key))) return std::nullopt;
  return Error{std::string(message)};
}

std::optional<Error> require_target_ids(const Json& object, std::string_view label) {
  if (is_non_empty_array(object, "envIds") || is_non_empty_array(object, "uniqueIds")) return std::nullopt;
  return Error{std::string(label) +
               " requires one of `envIds` or `uniqueIds`; pass --env-ids/-i or --unique-ids, or include one "
               "of them in --json-data"};
}

Result<std::string> require_id_value(std::string_view label, const Json& body) {
  if (auto failed = require_payload_object(label, body)) return *failed;
  const auto it = body.find("id");
  if (it == body.end()) {
    return Error{std::string(label) + " requires `id`; pass the CLI flag or include it in --json-data"};
  }
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number_float()) return write_json(*it);
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  return Error{std::string(label) + " requires `id` to be a string or number"};
}

}  // namespace qv
