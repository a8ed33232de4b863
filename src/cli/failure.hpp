#pragma once
// Why an operation ends without an answer, as facts: which check failed, on which member, which
// flags write it, which file, which port, which phase, which system error. Nothing here is a
// sentence: each front end words a failure for its own reader (the command line, batch records,
// a model), and one function gives the exit status.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/exit_status.hpp"
#include "http/request_failure.hpp"

namespace qv {

struct CommandSpec;
struct FlagSpec;

// What a checked body member must be.
enum class MemberKind : std::uint8_t {
  any,              // present and not null
  boolean,
  array,
  non_empty_array,
  path_id,          // a non-empty string or a number, usable as one segment of the request path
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
  bool exactly_one = false;              // none_of: exactly one is wanted, not at least one
  Hint hint = Hint::flags;

  // The running command's flags that write `member` (its own flags; a global option writes none).
  std::vector<const FlagSpec*> flags_for(const std::string& member) const;
};

// Where a given body's JSON text came from.
enum class JsonOrigin : std::uint8_t { json_data, json_file };

// The given body is not one JSON value.
struct InvalidJson {
  JsonOrigin source = JsonOrigin::json_data;
  std::string detail;  // the reader's description: line, column and what it read
};

// --json-file's file could not be read (ENOMEM: its text does not fit in memory).
struct UnreadableJsonFile {
  std::string path;
  int os_error = 0;
};

// A command the client refuses to send; the row's `refusal` says why.
struct Refusal {
  const CommandSpec* command = nullptr;
};

// No port: neither --port nor QV_PORT gave one, and the IPC socket did not.
struct NoPort {
  std::string socket_path;
  bool asked_socket = false;
};

// The program contradicts itself (a command without a route): a bug, never the user's doing.
struct Inconsistency {
  std::string what;
};

struct Failure {
  std::variant<BodyFailure, InvalidJson, UnreadableJsonFile, Refusal, NoPort, RequestFailure, Inconsistency> fact;

  template <class Fact>
  const Fact* as() const {
    return std::get_if<Fact>(&fact);
  }
};

// How a run that ends with this failure exits: 1 refused, 70 an inconsistency, 2 otherwise.
ExitStatus exit_status_of(const Failure& failure);

}  // namespace qv
