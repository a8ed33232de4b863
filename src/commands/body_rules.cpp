/*
 * Merges, defaults and checks that body assembly applies to a JSON body. The editing helpers
 * change the body in place and leave a non-object alone, while the checks return nothing on
 * success. A failed check goes through failed_check, which records the command, the members and
 * what was expected as data rather than as a finished message.
 */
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
  // Indexing inserts a null for an absent key, so the one null test below covers absent and null
  // alike.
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
    // Flags {"a":1} over given {"a":2,"b":3} make {"a":1,"b":3}. A null flag value overwrites too.
    for (auto it = flag_object.begin(); it != flag_object.end(); ++it) (*given)[it.key()] = std::move(*it);
  }
  return std::move(*given);
}

BuildFailure failed_check(const BuildContext& ctx, BodyFailure::Check check, std::vector<std::string> members,
                          MemberKind expected, BodyFailure::Hint hint) {
  BodyFailure failure;
  failure.check = check;
  // Only a pointer is kept, so the command must outlive the failure; the label is copied.
  failure.command = &ctx.command;
  failure.label = ctx.label;
  failure.members = std::move(members);
  failure.expected = expected;
  failure.hint = hint;
  return BuildFailure{std::move(failure)};
}

std::optional<BuildFailure> require_payload_object(const BuildContext& ctx, const Json& body) {
  if (body.is_object()) return std::nullopt;
  return failed_check(ctx, BodyFailure::Check::not_object, {});
}

void default_number(Json& object, std::string_view key, std::uint64_t n) { default_value(object, key, Json(n)); }

void default_true(Json& object, std::string_view key) { default_value(object, key, Json(true)); }

void merge_object_field(Json& object, std::string_view key, const Json& value) {
  if (!object.is_object()) return;
  Json& slot = object[std::string(key)];
  // A value that is not an object has no members to merge and replaces the field whole, null
  // included.
  if (!value.is_object()) {
    slot = copy_json(value);
    return;
  }
  // An absent, null or non-object field starts over as an empty object, so merging {} still leaves
  // {} there. Merging {"b":{"y":2}} into {"a":1,"b":{"x":1}} gives {"a":1,"b":{"y":2}}.
  if (!slot.is_object()) slot = Json::object();
  // One level only: a member that is itself an object replaces the old member whole.
  for (const auto& [member, member_value] : value.items()) slot[member] = copy_json(member_value);
}

std::optional<BuildFailure> require_present(const BuildContext& ctx, const Json& object, std::string_view key) {
  if (object.is_object()) {
    const auto it = object.find(std::string(key));
    // Only null counts as missing here; false, 0 and an empty string pass.
    if (it != object.end() && !it->is_null()) return std::nullopt;
  }
  return failed_check(ctx, BodyFailure::Check::missing, {std::string(key)});
}

std::optional<BuildFailure> require_non_empty_array(const BuildContext& ctx, const Json& object, std::string_view key) {
  if (is_non_empty_array(object, std::string(key))) return std::nullopt;
  return failed_check(ctx, BodyFailure::Check::missing, {std::string(key)}, MemberKind::non_empty_array);
}

OneOfCount count_one_of(const OneOf& one_of, const Json& object, OneOfGiven given) {
  OneOfCount count;
  // Without members there is nothing to choose from, so this returns before a count of 0 could be
  // taken for none_of.
  if (one_of.members.empty()) return count;
  for (const std::string_view member : one_of.members) {
    const std::string key(member);
    if (given == OneOfGiven::non_empty_array) {
      count.given += is_non_empty_array(object, key) ? 1 : 0;
    } else {
      const auto it = object.find(key);
      count.given += it != object.end() && !it->is_null() ? 1 : 0;
    }
  }
  if (count.given == 0) count.fails = BodyFailure::Check::none_of;
  // Two given members fail only under exactly_one; otherwise one or more will do.
  if (count.given > 1 && one_of.exactly_one) count.fails = BodyFailure::Check::both_of;
  return count;
}

std::optional<BuildFailure> require_one_of(const BuildContext& ctx, const OneOf& one_of, const Json& object) {
  if (!one_of.command_line) return std::nullopt;
  const OneOfCount count = count_one_of(one_of, object, *one_of.command_line);
  if (!count.fails) return std::nullopt;
  const MemberKind each =
      *one_of.command_line == OneOfGiven::non_empty_array ? MemberKind::non_empty_array : MemberKind::any;
  std::vector<std::string> members(one_of.members.begin(), one_of.members.end());
  BuildFailure failure = failed_check(ctx, *count.fails, std::move(members), each);
  // failed_check always stores a BodyFailure, so this get cannot throw. It has no parameter for
  // exactly_one, hence the later assignment.
  std::get<BodyFailure>(failure.fact).exactly_one = one_of.exactly_one;
  return failure;
}

// Gives the body's "id" as text: 7 becomes "7", and a non-empty string is returned unchanged. An
// absent id fails as missing, while null, a boolean, an empty string, an array or an object fails
// as wrong_kind.
Result<std::string, BuildFailure> require_id_value(const BuildContext& ctx, const Json& body) {
  if (auto failed = require_payload_object(ctx, body)) return *failed;
  const auto it = body.find("id");
  if (it == body.end()) {
    return failed_check(ctx, BodyFailure::Check::missing, {"id"}, MemberKind::path_id, BodyFailure::Hint::any_flag);
  }
  // The unsigned test must come first: is_number_integer is true for unsigned numbers as well, and
  // reading one above the int64_t maximum as signed would change its value.
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number_float()) return write_json(*it);
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  return failed_check(ctx, BodyFailure::Check::wrong_kind, {"id"}, MemberKind::path_id, BodyFailure::Hint::any_flag);
}

}  // namespace qv
