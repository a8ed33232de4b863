// `schedule`: automation schedules on cloud phones. The subcommands in help order, each one
// table entry. Every body carries `action` (the command name in UpperCamel), and many keys are
// written as null when their flag is absent, so they replace the same key from --json-data.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/body_rules.hpp"
#include "common/escape.hpp"

namespace qv::schedule {

namespace {

using enum FlagKind;
using enum Written;

constexpr FlagSpec kPageNo{.name = "page-no", .kind = U64};
constexpr FlagSpec kPageSize{.name = "page-size", .kind = U64};
constexpr FlagSpec kSearchKey{.name = "search-key", .written = Always};
constexpr FlagSpec kTaskName{.name = "task-name", .written = Always};
constexpr FlagSpec kTaskState{.name = "task-state", .kind = U8,
                              .help = "Schedule status. 0=awaiting-execution, 1=executing, 2=completed, 3=cancelled",
                              .written = Always};
constexpr FlagSpec kTemplateId{.name = "template-id", .kind = U64, .written = Always};
constexpr FlagSpec kTemplateTitle{.name = "template-title", .written = Always};
constexpr FlagSpec kCloudPhoneId{.name = "cloud-phone-id", .kind = U64, .written = Always};

constexpr std::array kPageRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

constexpr std::array kTemplateMarketFlags = {kSearchKey, kPageNo, kPageSize};

constexpr std::array kTemplatePersonalFlags = {kSearchKey, FlagSpec{.name = "desc", .written = Always}, kPageNo,
                                               kPageSize};

constexpr std::array kListFlags = {
    FlagSpec{.name = "enabled", .placeholder = kBoolWords, .kind = Bool, .written = Always},
    kTaskName, kTemplateTitle, kTaskState, kPageNo, kPageSize,
};

// Every key is always written, so none of them can come from --json-data; nothing is required.
constexpr std::array kCreateOnceTaskFlags = {
    kCloudPhoneId,
    FlagSpec{.name = "schedule-name", .written = Always},
    kTemplateId,
    FlagSpec{.name = "template-parameter", .written = Always},  // sent as text, never parsed
    FlagSpec{.name = "description", .written = Always},
};

constexpr std::array kIdFlags = {FlagSpec{.name = "id", .kind = U64}};
constexpr std::array kIdRequired = {require_present_rule("id")};

constexpr std::array kSubtaskListFlags = {
    FlagSpec{.name = "task-id", .kind = U64, .written = Always},
    kTaskName,
    kTaskState,
    kTemplateId,
    kTemplateTitle,
    kCloudPhoneId,
    FlagSpec{.name = "cloud-phone-name", .written = Always},
    FlagSpec{.name = "begin-time", .written = Always},
    FlagSpec{.name = "end-time", .written = Always},
    kPageNo,
    kPageSize,
};

// The identifier of subtask-detail only names the path; the body never carries it.
constexpr std::array kSubtaskDetailFlags = {FlagSpec{.name = "id", .kind = U64, .written = ByRule}};

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The identifier comes from outside (a --json-data string), so it must stay one path segment:
// every byte outside the unreserved set is percent-encoded, so "/", "?", "#", blanks, controls
// and non-ASCII cannot cut the path or climb out of it, and the dot segments are refused.
// Plain identifiers (digits, letters) come through unchanged.
Result<std::string, Failure> path_segment(const BuildContext& ctx, std::string_view id) {
  if (id == "." || id == "..") {
    return failed_check(ctx, BodyFailure::Check::wrong_kind, {"id"}, MemberKind::path_id, BodyFailure::Hint::any_flag);
  }
  return percent_encode(id, is_unreserved);
}

// subtask-detail and subtask-cancel name the execution in the path: the --id flag in decimal
// when given, otherwise the final body's `id`.
Result<std::string, Failure> execution_path(const BuildContext& ctx, std::string_view route_path, const Json& body) {
  std::string id;
  if (const Json* given = ctx.flag("id")) {
    id = std::to_string(given->get<std::uint64_t>());
  } else {
    Result<std::string, Failure> from_body = require_id_value(ctx, body);
    if (!from_body) return from_body;
    id = std::move(from_body.value());
  }
  Result<std::string, Failure> segment = path_segment(ctx, id);
  if (!segment) return segment;
  return std::string(route_path) + segment.value();
}

constexpr std::array kCommands = {
    CommandSpec{.name = "template-market", .about = "Get market template pages",
                .path = "/api/cloudphone/rpa/template/market/page", .flags = kTemplateMarketFlags,
                .rules = kPageRules, .fixed_action = true, .effect = Effect::Reads},
    CommandSpec{.name = "template-personal", .about = "Get personal template pages",
                .path = "/api/cloudphone/rpa/template/personal/page", .flags = kTemplatePersonalFlags,
                .rules = kPageRules, .fixed_action = true, .effect = Effect::Reads},
    CommandSpec{.name = "list", .about = "Get a schedules list", .path = "/api/cloudphone/rpa/task/page",
                .flags = kListFlags, .rules = kPageRules, .fixed_action = true, .effect = Effect::Reads},
    CommandSpec{.name = "create-once-task", .about = "Save cloud phone once scheduled task",
                .path = "/api/cloudphone/rpa/onceTask/save", .flags = kCreateOnceTaskFlags, .fixed_action = true,
                .effect = Effect::Changes},
    CommandSpec{.name = "cancel", .about = "Cancel schedule", .path = "/api/cloudphone/rpa/task/cancel",
                .flags = kIdFlags, .rules = kIdRequired, .fixed_action = true, .effect = Effect::Changes},
    CommandSpec{.name = "subtask-list", .about = "Page query task executions record",
                .path = "/api/cloudphone/rpa/subTask/page", .flags = kSubtaskListFlags, .rules = kPageRules,
                .fixed_action = true, .effect = Effect::Reads},
    // The execution's identifier is appended to these two paths.
    CommandSpec{.name = "subtask-detail", .about = "Get a task execution", .path = "/api/cloudphone/rpa/subTask/detail/",
                .flags = kSubtaskDetailFlags, .fixed_action = true, .complete_path = execution_path,
                .effect = Effect::Reads},
    CommandSpec{.name = "subtask-cancel", .about = "Cancel execution", .path = "/api/cloudphone/rpa/subTask/cancel/",
                .flags = kIdFlags, .rules = kIdRequired, .fixed_action = true, .complete_path = execution_path,
                .effect = Effect::Changes},
};

}  // namespace

// The GET routes of this group send no body.
constinit const CommandSpec kGroup{.name = "schedule", .about = "Cloud Phone Schedules management",
                                   .subcommands = kCommands, .get_drops_body = true};

}  // namespace qv::schedule
