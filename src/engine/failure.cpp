#include "engine/failure.hpp"

namespace qv {

Failure::Failure(BuildFailure build)
    : fact(std::visit([](auto& known) -> Fact { return std::move(known); }, build.fact)) {}

ExitStatus exit_status_of(const Failure& failure) {
  if (failure.as<Refusal>() != nullptr) return Exit::refused;
  if (failure.as<Inconsistency>() != nullptr) return Exit::internal_error;
  return Exit::failure;
}

}  // namespace qv
