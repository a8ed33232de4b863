#pragma once
// The run-level options as typed fields, how a global option's row writes its own field, and
// the fields read from a parsed run's option values through those rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command_table.hpp"
#include "cli/parser.hpp"

namespace qv {

// The global options, the deepest level that gave one winning.
struct Cli {
  std::optional<std::uint16_t> port;
  std::optional<std::string> api_key;
  std::uint64_t timeout = 0;  // set in every parsed run; the default is in the --timeout row
  std::optional<std::string> json_data;
  // The hidden options.
  std::optional<std::string> json_file;  // --json-file PATH ("-": standard input)
  bool dry_run = false;                  // --dry-run
  bool fail = false;                     // --fail
  std::uint64_t wait = 0;                // --wait SECONDS
  // A batch line's own (hidden); an operation never has them.
  std::optional<std::string> batch;   // --batch FILE ("-": standard input)
  std::optional<std::uint64_t> jobs;  // --jobs N; one at a time when not given
  bool fail_fast = false;             // --fail-fast

  bool operator==(const Cli&) const = default;
};

namespace detail {
// The parsed value as the field's type; the row's FlagKind has already checked it fits.
inline void assign(std::optional<std::uint16_t>& field, const Json& value) {
  field = static_cast<std::uint16_t>(value.get<std::uint64_t>());
}
inline void assign(std::uint64_t& field, const Json& value) { field = value.get<std::uint64_t>(); }
inline void assign(std::optional<std::uint64_t>& field, const Json& value) { field = value.get<std::uint64_t>(); }
inline void assign(std::optional<std::string>& field, const Json& value) { field = value.get<std::string>(); }
inline void assign(bool& field, const Json& value) { field = value.get<bool>(); }
}  // namespace detail

// A global option row's `store`: `.store = store_in<&Cli::port>`.
template <auto Field>
void store_in(Cli& cli, const Json& value) {
  detail::assign(cli.*Field, value);
}

// The fields of a run parsed over command_tree() (its option values are by index into
// global_options()), each written by its own row. A value missing at the end (an invocation
// made by hand) leaves its field as it starts.
[[nodiscard]] Cli run_options(std::span<const std::optional<Json>> option_values);
[[nodiscard]] inline Cli run_options(const Invocation& inv) { return run_options(inv.option_values); }
[[nodiscard]] inline Cli run_options(const BatchLine& line) { return run_options(line.option_values); }

}  // namespace qv
