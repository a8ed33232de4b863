// The root of the command tree: name, about text, the global options (four shown in help, the
// rest hidden) and the top-level commands in help order.
#include <array>

#include <nlohmann/json.hpp>

#include "commands/command_tree.hpp"

#include "cli/command_table.hpp"
#include "cli/flag_value.hpp"
#include "commands/run_options.hpp"
#include "commands/top_level_commands.hpp"

namespace qv {

namespace {

// --jobs: how many items of a batch may be in flight at once.
constexpr std::uint64_t kMaxBatchJobs = 64;

[[nodiscard]] Result<Json> check_jobs(std::string_view text) {
  if (const auto n = parse_unsigned(text, kMaxBatchJobs); n && *n >= 1) return Json(*n);
  return Error{"expected a whole number from 1 to " + std::to_string(kMaxBatchJobs)};
}

// --json-file stands in for --json-data: a command takes its body from one of them.
constexpr std::array<std::string_view, 1> kJsonFileExcludes = {"json-data"};

// Each row writes its own field of Cli; a new option is one more row (and its field).
constexpr std::array kGlobalOptions = {
    FlagSpec{.name = "port",
             .kind = FlagKind::U16,
             .is = ValueIs::port,
             .help = "httpServer port (auto-detected via IPC pipe by default)",
             .written = Written::Never,
             .store = store_in<&Cli::port>},
    FlagSpec{.name = "api-key",
             .help = "API Key (Bearer Token), can also be set via QV_API_KEY env var",
             .written = Written::Never,
             .secret = true,
             .store = store_in<&Cli::api_key>},
    FlagSpec{.name = "timeout",
             .kind = FlagKind::U64,
             .help = "Request timeout in seconds",
             .written = Written::Never,
             .default_value = "15",
             .store = store_in<&Cli::timeout>},
    FlagSpec{.name = "json-data",
             .help = "Optional raw JSON payload; commands with dedicated flags may merge them into this body",
             .written = Written::Never,
             .hidden_alias = "json",
             .store = store_in<&Cli::json_data>,
             .option = {.body_source = true}},
    // Hidden: documented in docs/usage.md and the man page, never in help or tips.
    FlagSpec{.name = "json-file",
             .placeholder = "PATH",
             .is = ValueIs::path,
             .help = "Read the raw JSON payload from a file ('-': standard input), in place of --json-data",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::json_file>,
             .option = {.excludes = kJsonFileExcludes, .body_source = true}},
    FlagSpec{.name = "dry-run",
             .kind = FlagKind::Switch,
             .help = "Print the request that would be sent, key redacted, and send nothing",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::dry_run>},
    FlagSpec{.name = "fail",
             .kind = FlagKind::Switch,
             .help = "Exit with status 3 when the answer's HTTP status is 400 or higher",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::fail>},
    FlagSpec{.name = "wait",
             .placeholder = "SECONDS",
             .kind = FlagKind::U64,
             .help = "Keep trying for up to SECONDS while the desktop application is not up yet",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::wait>},
    // Batch runs: read from the command line only, never inside an item (see parse_batch_line).
    FlagSpec{.name = "batch",
             .placeholder = "FILE",
             .is = ValueIs::path,
             .help = "Run the operations listed in FILE ('-': standard input), one JSON Lines item each",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::batch>,
             .option = {.batch = BatchOnly::Runs}},
    FlagSpec{.name = "jobs",
             .placeholder = "N",
             .kind = FlagKind::Checked,
             .help = "With --batch: run at most N items at once (1 to 64, default 1)",
             .written = Written::Never,
             .check = check_jobs,
             .hidden = true,
             .store = store_in<&Cli::jobs>,
             .option = {.batch = BatchOnly::Tunes}},
    FlagSpec{.name = "fail-fast",
             .kind = FlagKind::Switch,
             .help = "With --batch: start no new item once one has failed",
             .written = Written::Never,
             .hidden = true,
             .store = store_in<&Cli::fail_fast>,
             .option = {.batch = BatchOnly::Tunes}},
};

}  // namespace

const CommandSpec& command_tree() {
  // Made on first use: the entries of the group files are copied in.
  static const std::array top = {service::kStatus, service::kLogin, env::kGroup,   cloudphone::kGroup,
                                 group::kGroup,    tag::kGroup,     proxy::kGroup, schedule::kGroup};
  static const CommandSpec root{
      .name = kProgramName,
      .about = "Quorvanta CLI - Lightweight Local API command-line tool",
      .subcommands = top,
      .program = {.options = kGlobalOptions, .version = kVersion},
  };
  return root;
}

std::span<const FlagSpec> global_options() { return command_tree().program.options; }

std::optional<std::size_t> global_option_named(std::string_view name) {
  return global_option_named(command_tree(), name);
}

ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program) {
  return parse_command_line(args, program, command_tree());
}

std::optional<std::variant<BatchLine, Display>> parse_batch_line(std::span<const std::string_view> args,
                                                                 std::string_view program) {
  return parse_batch_line(args, program, command_tree());
}

PartialParse parse_partial(std::span<const std::string_view> words) { return parse_partial(words, command_tree()); }

Completion complete(std::span<const std::string_view> words, std::size_t index) {
  return complete(words, index, command_tree());
}

}  // namespace qv
