#pragma once
// A value or why there is none: how every step of a run hands back failure without printing.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qv {

// A failure that is only words: a parser's or a reader's own description, worded where it arose.
struct Error {
  std::string message;
};

// T, or E: Error for steps whose failure is a description, a fact type (BuildFailure, JsonError)
// where the front ends word the failure themselves. A result left unlooked-at is a failure lost.
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  // Error's message, or the failure itself.
  decltype(auto) error() const {
    if constexpr (std::is_same_v<E, Error>) {
      return (std::get<1>(state_).message);
    } else {
      return (std::get<1>(state_));
    }
  }
  E& failure() { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace qv
