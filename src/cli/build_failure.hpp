#pragma once
// Why a command's request cannot be made from its row and what was given, as facts: which check
// failed, on which member, which flags write it, which file, where the given JSON text went wrong.
// Nothing here is a sentence: each front end words a failure for its own reader (the command
// line, batch records, a model). What can go wrong beyond this point (finding the port, the
// request itself) is the engine's Failure, which takes these in.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/json_error.hpp"

namespace qv {

struct CommandSpec;
struct FlagSpec;

// What a checked body member must be.
enum class MemberKind : std::uint8_t {
  any,  // present and not null
  boolean,
  array,
  non_empty_array,
  path_id,  // a non-empty string or a number, usable as one segment of the request path
};

// A body the command's checks refuse.
struct BodyFailure {
  enum class Check : std::uint8_t {
    not_object,  // the checks need a JSON object and the body is another value
    missing,     // `members[0]` is absent or null (a generic rule: an empty list counts as absent)
    wrong_kind,  // `members[0]` is there but not `expected`
    none_of,     // none of `members` is given
    both_of,     // more than one of `members` is given where one is allowed
  };
  // How the command points at the flags that can give the member: the command-line front end's
  // words depend on it, a model is pointed at the members alone.
  enum class Hint : std::uint8_t {
    flags,       // the flags that write the members, by name
    with_value,  // the flag with the shape of its value (`--enable-adb true|false`)
    any_flag,    // no flag in particular (an identifier completed into the path)
  };

  Check check = Check::missing;
  const CommandSpec* command = nullptr;  // the running command, for its flags
  std::string label;                     // "env set-group"
  std::vector<std::string> members;      // the body members concerned, in the command's order
  MemberKind expected = MemberKind::any;
  bool exactly_one = false;  // none_of: exactly one is wanted, not at least one
  Hint hint = Hint::flags;

  // The running command's flags that write `member` (its own flags; a global option writes none).
  std::vector<const FlagSpec*> flags_for(const std::string& member) const;
};

// Where a given body's JSON text came from: an option's value, or a file an option names.
enum class JsonOrigin : std::uint8_t { text, file };

// The given body is not one JSON value.
struct InvalidJson {
  JsonOrigin source = JsonOrigin::text;
  JsonError error;  // where the reader stopped and why
};

// The file a body is read from could not be read (ENOMEM: its text does not fit in memory).
struct UnreadableJsonFile {
  std::string path;
  int os_error = 0;
};

// A command the client refuses to send; the row's `refusal` says why.
struct Refusal {
  const CommandSpec* command = nullptr;
};

// The program contradicts itself (a command without a route): a bug, never the user's doing.
struct Inconsistency {
  std::string what;
};

// Everything building a command's request can end with; nothing has been sent.
struct [[nodiscard]] BuildFailure {
  std::variant<BodyFailure, InvalidJson, UnreadableJsonFile, Refusal, Inconsistency> fact;

  template <class Fact>
  const Fact* as() const {
    return std::get_if<Fact>(&fact);
  }
};

}  // namespace qv
