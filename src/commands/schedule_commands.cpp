// `schedule`: automation schedules on cloud phones. The subcommands in help order, each one
// table entry. Every body carries `action` (the command name in UpperCamel), and many keys are
// written as null when their flag is absent, so they replace the same key from --json-data.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/body_rules.hpp"
#include "commands/top_level_commands.hpp"
#include "common/escape.hpp"

namespace qv::schedule {

namespace {

using enum FlagKind;
using enum Written;

constexpr FlagSpec kPageNo{
    .name = "page-no", .kind = U64, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"};
constexpr FlagSpec kPageSize{
    .name = "page-size", .kind = U64, .is = ValueIs::page, .meaning = "Items per page (default 10)"};
constexpr FlagSpec kSearchKey{
    .name = "search-key", .written = Always, .meaning = "Only templates that match this text"};
constexpr FlagSpec kTaskName{
    .name = "task-name", .is = ValueIs::filter, .written = Always, .meaning = "Only schedules of this name"};
constexpr FlagSpec kTaskState{.name = "task-state",
                              .kind = U8,
                              .is = ValueIs::filter,
                              .help = "Schedule status. 0=awaiting-execution, 1=executing, 2=completed, 3=cancelled",
                              .written = Always};
constexpr FlagSpec kTemplateId{.name = "template-id",
                               .kind = U64,
                               .is = ValueIs::identifier,
                               .written = Always,
                               .meaning = "ID of the automation template"};
constexpr FlagSpec kTemplateTitle{.name = "template-title",
                                  .is = ValueIs::filter,
                                  .written = Always,
                                  .meaning = "Only schedules of this automation template title"};
constexpr FlagSpec kCloudPhoneId{
    .name = "cloud-phone-id", .kind = U64, .is = ValueIs::identifier, .written = Always, .meaning = "Cloud phone ID"};

constexpr std::array kPageRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

constexpr std::array kTemplateMarketFlags = {kSearchKey, kPageNo, kPageSize};

constexpr std::array kTemplatePersonalFlags = {
    kSearchKey, FlagSpec{.name = "desc", .written = Always, .meaning = "Only templates of this description"}, kPageNo,
    kPageSize};

constexpr std::array kListFlags = {
    FlagSpec{.name = "enabled",
             .placeholder = kBoolWords,
             .kind = Bool,
             .is = ValueIs::filter,
             .written = Always,
             .meaning = "Only schedules that are enabled (true) or disabled (false)"},
    kTaskName,
    kTemplateTitle,
    kTaskState,
    kPageNo,
    kPageSize,
};

// Every key is always written, so none of them can come from --json-data; nothing is required.
constexpr std::array kCreateOnceTaskFlags = {
    with_meaning(kCloudPhoneId, "The cloud phone to run the template on"),
    FlagSpec{.name = "schedule-name", .written = Always, .meaning = "Name of the schedule"},
    with_meaning(kTemplateId, "The automation template to run"),
    // Sent as text, never parsed.
    FlagSpec{.name = "template-parameter",
             .written = Always,
             .meaning = "The template's parameters, as one string (often JSON text)"},
    FlagSpec{.name = "description", .written = Always, .meaning = "Description of the schedule"},
};

constexpr std::array kIdFlags = {
    FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Schedule ID"}};
constexpr std::array kExecutionIdFlags = {
    FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Execution ID"}};
constexpr std::array kIdRequired = {require_present_rule("id")};

constexpr std::array kSubtaskListFlags = {
    FlagSpec{.name = "task-id",
             .kind = U64,
             .is = ValueIs::identifier | ValueIs::filter,
             .written = Always,
             .meaning = "Only executions of this schedule (schedule ID)"},
    kTaskName,
    kTaskState,
    as_filter(with_meaning(kTemplateId, "Only executions of this automation template (template ID)")),
    kTemplateTitle,
    as_filter(with_meaning(kCloudPhoneId, "Only executions on this cloud phone (cloud phone ID)")),
    FlagSpec{.name = "cloud-phone-name",
             .is = ValueIs::filter,
             .written = Always,
             .meaning = "Only executions on cloud phones of this name"},
    FlagSpec{
        .name = "begin-time", .is = ValueIs::filter, .written = Always, .meaning = "Only executions from this time on"},
    FlagSpec{
        .name = "end-time", .is = ValueIs::filter, .written = Always, .meaning = "Only executions up to this time"},
    kPageNo,
    kPageSize,
};

// The identifier of subtask-detail only names the path; the body never carries it.
constexpr std::array kSubtaskDetailFlags = {
    FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .written = ByRule, .meaning = "Execution ID"}};
constexpr std::array<std::string_view, 1> kIdMember = {"id"};

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The identifier comes from outside (a --json-data string), so it must stay one path segment:
// every byte outside the unreserved set is percent-encoded, so "/", "?", "#", blanks, controls
// and non-ASCII cannot cut the path or climb out of it, and the dot segments are refused.
// Plain identifiers (digits, letters) come through unchanged.
[[nodiscard]] Result<std::string, BuildFailure> path_segment(const BuildContext& ctx, std::string_view id) {
  if (id == "." || id == "..") {
    return failed_check(ctx, BodyFailure::Check::wrong_kind, {"id"}, MemberKind::path_id, BodyFailure::Hint::any_flag);
  }
  return percent_encode(id, is_unreserved);
}

// subtask-detail and subtask-cancel name the execution in the path: the --id flag in decimal
// when given, otherwise the final body's `id`.
[[nodiscard]] Result<std::string, BuildFailure> execution_path(const BuildContext& ctx, std::string_view route_path,
                                                               const Json& body) {
  std::string id;
  if (const Json* given = ctx.flag("id")) {
    id = std::to_string(given->get<std::uint64_t>());
  } else {
    Result<std::string, BuildFailure> from_body = require_id_value(ctx, body);
    if (!from_body) return from_body;
    id = std::move(from_body.value());
  }
  Result<std::string, BuildFailure> segment = path_segment(ctx, id);
  if (!segment) return segment;
  return std::string(route_path) + segment.value();
}

constexpr std::array kCommands = {
    CommandSpec{.name = "template-market",
                .about = "Get market template pages",
                .path = "/api/cloudphone/rpa/template/market/page",
                .flags = kTemplateMarketFlags,
                .rules = kPageRules,
                .fixed_action = true,
                .tool = {.title = "Market automation templates",
                         .summary = "List the automation templates of the market, a page at a time",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "template-personal",
                .about = "Get personal template pages",
                .path = "/api/cloudphone/rpa/template/personal/page",
                .flags = kTemplatePersonalFlags,
                .rules = kPageRules,
                .fixed_action = true,
                .tool = {.title = "Your automation templates",
                         .summary = "List your own automation templates, a page at a time",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "list",
                .about = "Get a schedules list",
                .path = "/api/cloudphone/rpa/task/page",
                .flags = kListFlags,
                .rules = kPageRules,
                .fixed_action = true,
                .tool = {.title = "List schedules",
                         .summary = "List schedules, a page at a time, optionally filtered",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "create-once-task",
                .about = "Save cloud phone once scheduled task",
                .path = "/api/cloudphone/rpa/onceTask/save",
                .flags = kCreateOnceTaskFlags,
                .fixed_action = true,
                .tool = {.title = "Schedule one run of a template",
                         .summary = "Schedule an automation template to run once on a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "cancel",
                .about = "Cancel schedule",
                .path = "/api/cloudphone/rpa/task/cancel",
                .flags = kIdFlags,
                .rules = kIdRequired,
                .fixed_action = true,
                .tool = {.title = "Cancel schedule", .summary = "Cancel a schedule", .effect = Effect::Changes}},
    CommandSpec{.name = "subtask-list",
                .about = "Page query task executions record",
                .path = "/api/cloudphone/rpa/subTask/page",
                .flags = kSubtaskListFlags,
                .rules = kPageRules,
                .fixed_action = true,
                .tool = {.title = "List schedule runs",
                         .summary = "List the executions of schedules, a page at a time, optionally filtered",
                         .effect = Effect::Reads}},
    // The execution's identifier is appended to these two paths.
    CommandSpec{.name = "subtask-detail",
                .about = "Get a task execution",
                .path = "/api/cloudphone/rpa/subTask/detail/",
                .flags = kSubtaskDetailFlags,
                .fixed_action = true,
                .complete_path = execution_path,
                .tool = {.title = "Schedule run details",
                         .summary = "Get one execution of a schedule",
                         .effect = Effect::Reads,
                         .required = kIdMember}},
    CommandSpec{.name = "subtask-cancel",
                .about = "Cancel execution",
                .path = "/api/cloudphone/rpa/subTask/cancel/",
                .flags = kExecutionIdFlags,
                .rules = kIdRequired,
                .fixed_action = true,
                .complete_path = execution_path,
                .tool = {.title = "Cancel schedule run",
                         .summary = "Cancel one execution of a schedule",
                         .effect = Effect::Changes}},
};

}  // namespace

// The GET routes of this group send no body.
constinit const CommandSpec kGroup{
    .name = "schedule", .about = "Cloud Phone Schedules management", .subcommands = kCommands, .get_drops_body = true};

}  // namespace qv::schedule
