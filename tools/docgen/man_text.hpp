#pragma once
// The parts of the man page that are prose, not table: written here once, as roff.
#include <span>
#include <string_view>

#include "common/exit_status.hpp"

namespace qv::docgen {

struct ExitStatusRow {
  ExitStatus status;
  std::string_view situation;  // roff
};

// Every exit status of a run, one row per situation, in order.
std::span<const ExitStatusRow> exit_statuses();

extern const std::string_view kDescription;  // after the generated command list
extern const std::string_view kGlobalOptionsIntro;
extern const std::string_view kPortDiscovery;
extern const std::string_view kBatchMode;
extern const std::string_view kEnvironment;
extern const std::string_view kFiles;
extern const std::string_view kShellCompletion;
extern const std::string_view kExitStatusIntro;
extern const std::string_view kSecurity;
extern const std::string_view kScriptingExamples;  // before the examples taken from the table
extern const std::string_view kSeeAlso;

}  // namespace qv::docgen
