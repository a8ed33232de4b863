#pragma once
// The shared steps that turn a flag object and --json-data into one JSON body, and the
// post-assembly rules (defaults, merges, presence checks) that commands apply to it. A check that
// fails says which check, on which members, as a value; the front ends word it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/build_failure.hpp"
#include "cli/command_table.hpp"
#include "common/json_text.hpp"
#include "common/result.hpp"

namespace qv {

using Json = nlohmann::json;

// Flags win over --json-data: an object from --json-data gets every flag key written over it;
// any other JSON value is sent as it was given and the flags are dropped; no --json-data: the
// flag object.
[[nodiscard]] Json merge_payload(Json flag_object, std::optional<Json> given);

// A failed check of the running command.
[[nodiscard]] BuildFailure failed_check(const BuildContext& ctx, BodyFailure::Check check,
                                        std::vector<std::string> members, MemberKind expected = MemberKind::any,
                                        BodyFailure::Hint hint = BodyFailure::Hint::flags);

// The post-assembly rules need an object.
[[nodiscard]] std::optional<BuildFailure> require_payload_object(const BuildContext& ctx, const Json& body);

// Fill a key that is absent or null; any other value stays.
void default_number(Json& object, std::string_view key, std::uint64_t n);
void default_true(Json& object, std::string_view key);

// One-level merge of an object-valued flag; a non-object value replaces whatever is there.
void merge_object_field(Json& object, std::string_view key, const Json& value);

// Checks give the failure or nothing.
[[nodiscard]] std::optional<BuildFailure> require_present(const BuildContext& ctx, const Json& object,
                                                          std::string_view key);
[[nodiscard]] std::optional<BuildFailure> require_non_empty_array(const BuildContext& ctx, const Json& object,
                                                                  std::string_view key);

// How an object stands against a one-of: how many of its members it gives, counted as `given`
// says, and the check that fails, if one does (none_of; both_of where exactly one is allowed).
// A one-of without members holds for anything.
struct OneOfCount {
  std::size_t given = 0;
  std::optional<BodyFailure::Check> fails;
};
[[nodiscard]] OneOfCount count_one_of(const OneOf& one_of, const Json& object, OneOfGiven given);

// The one-of as the one-shot command holds a body to it: nothing where it leaves the choice to
// the API (no `command_line`).
[[nodiscard]] std::optional<BuildFailure> require_one_of(const BuildContext& ctx, const OneOf& one_of,
                                                         const Json& object);

// The `id` of a body as path text: numbers in decimal (JSON writer's form for floats),
// non-empty strings unchanged.
[[nodiscard]] Result<std::string, BuildFailure> require_id_value(const BuildContext& ctx, const Json& body);

}  // namespace qv
