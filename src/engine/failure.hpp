#pragma once
// Why an operation ends without an answer, as facts: what building the request ended with, or
// that no port was found, or the request's own failure (phase, cause, port). Nothing here is a
// sentence: each front end words a failure for its own reader, and one function gives the exit
// status.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/build_failure.hpp"
#include "common/exit_status.hpp"
#include "http/request_failure.hpp"

namespace qv {

// No port: neither --port nor QV_PORT gave one, and the IPC socket did not.
struct NoPort {
  std::string socket_path;
  bool asked_socket = false;
};

struct [[nodiscard]] Failure {
  using Fact =
      std::variant<BodyFailure, InvalidJson, UnreadableJsonFile, Refusal, NoPort, RequestFailure, Inconsistency>;
  Fact fact;

  template <class F>
  requires std::is_constructible_v<Fact, F&&> Failure(F&& known) : fact(std::forward<F>(known)) {}
  // The request could not be built: the same fact, nothing sent.
  Failure(BuildFailure build);

  template <class F>
  const F* as() const {
    return std::get_if<F>(&fact);
  }
};

// How a run that ends with this failure exits: 1 refused, 70 an inconsistency, 2 otherwise.
ExitStatus exit_status_of(const Failure& failure);

}  // namespace qv
