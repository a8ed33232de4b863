// `schedule`: automation schedules on cloud phones. The subcommands in help order, each one
// table entry. Every body carries `action` (the variant name), and many keys are written as null
// when their flag is absent, so they replace the same key from --json-data.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "main/command_groups.hpp"
#include "main/organisation_flags.hpp"
#include "main/payload.hpp"

namespace qv {

namespace {

using namespace org;

constexpr std::string_view kTaskStateHelp =
    "Schedule status. 0=awaiting-execution, 1=executing, 2=completed, 3=cancelled";

constexpr FlagSpec kPageNoFlag = u64("page-no", "PAGE_NO", "pageNo");
constexpr FlagSpec kPageSizeFlag = u64("page-size", "PAGE_SIZE", "pageSize");
constexpr FlagSpec kSearchKeyFlag = always_written(text("search-key", "SEARCH_KEY", "searchKey"));
constexpr FlagSpec kTaskNameFlag = always_written(text("task-name", "TASK_NAME", "taskName"));
constexpr FlagSpec kTaskStateFlag = always_written(with_help(u8("task-state", "TASK_STATE", "taskState"), kTaskStateHelp));
constexpr FlagSpec kTemplateIdFlag = always_written(u64("template-id", "TEMPLATE_ID", "templateId"));
constexpr FlagSpec kTemplateTitleFlag = always_written(text("template-title", "TEMPLATE_TITLE", "templateTitle"));
constexpr FlagSpec kCloudPhoneIdFlag = always_written(u64("cloud-phone-id", "CLOUD_PHONE_ID", "cloudPhoneId"));
constexpr FlagSpec kIdFlag = u64("id", "ID", "id");

constexpr std::array kPageRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

constexpr std::array kTemplateMarketFlags = {kSearchKeyFlag, kPageNoFlag, kPageSizeFlag};

constexpr std::array kTemplatePersonalFlags = {
    kSearchKeyFlag, always_written(text("desc", "DESC", "desc")), kPageNoFlag, kPageSizeFlag};

constexpr std::array kListFlags = {
    always_written(boolean("enabled", "enabled")), kTaskNameFlag, kTemplateTitleFlag, kTaskStateFlag, kPageNoFlag,
    kPageSizeFlag,
};

// Every key is always written, so none of them can come from --json-data; nothing is required.
constexpr std::array kCreateOnceTaskFlags = {
    kCloudPhoneIdFlag,
    always_written(text("schedule-name", "SCHEDULE_NAME", "scheduleName")),
    kTemplateIdFlag,
    always_written(text("template-parameter", "TEMPLATE_PARAMETER", "templateParameter")),  // sent as text, never parsed
    always_written(text("description", "DESCRIPTION", "description")),
};

constexpr std::array kCancelFlags = {kIdFlag};
constexpr std::array kCancelRules = {
    require_present_rule("id", "schedule cancel requires `id`; pass --id or include it in --json-data"),
};

constexpr std::array kSubtaskListFlags = {
    always_written(u64("task-id", "TASK_ID", "taskId")),
    kTaskNameFlag,
    kTaskStateFlag,
    kTemplateIdFlag,
    kTemplateTitleFlag,
    kCloudPhoneIdFlag,
    always_written(text("cloud-phone-name", "CLOUD_PHONE_NAME", "cloudPhoneName")),
    always_written(text("begin-time", "BEGIN_TIME", "beginTime")),
    always_written(text("end-time", "END_TIME", "endTime")),
    kPageNoFlag,
    kPageSizeFlag,
};

// The identifier of subtask-detail only names the path; the body never carries it.
constexpr std::array kSubtaskDetailFlags = {
    FlagSpec{.name = "id", .placeholder = "ID", .kind = FlagKind::U64, .json_key = "id", .written = Written::ByRule},
};

constexpr std::array kSubtaskCancelRules = {
    require_present_rule("id", "schedule subtask-cancel requires `id`; pass --id or include it in --json-data"),
};

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The identifier comes from outside (a --json-data string), so it must stay one path segment:
// every byte outside the unreserved set is percent-encoded, so "/", "?", "#", blanks, controls
// and non-ASCII cannot cut the path or climb out of it, and the dot segments are refused.
// Plain identifiers (digits, letters) come through unchanged.
Result<std::string> path_segment(std::string_view label, std::string_view id) {
  if (id == "." || id == "..") return Error{std::string(label) + " requires `id` to be a string or number"};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string segment;
  for (const char ch : id) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      segment += ch;
    } else {
      segment += '%';
      segment += kHex[c >> 4];
      segment += kHex[c & 0x0F];
    }
  }
  return segment;
}

// subtask-detail and subtask-cancel name the execution in the path: the --id flag in decimal
// when given, otherwise the final body's `id`.
Result<std::string> schedule_request_path(const BuildContext& ctx, std::string_view route_path,
                                          std::string_view body) {
  std::string id;
  if (const Json* given = ctx.flag("id")) {
    id = std::to_string(given->get<std::uint64_t>());
  } else {
    Result<std::string> from_body = require_id_value(ctx.label, body);
    if (!from_body) return from_body;
    id = std::move(from_body.value());
  }
  Result<std::string> segment = path_segment(ctx.label, id);
  if (!segment) return segment;
  return std::string(route_path) + segment.value();
}

constexpr std::array kScheduleCommands = {
    CommandSpec{.name = "template-market", .variant = "TemplateMarket", .about = "Get market template pages",
                .flags = kTemplateMarketFlags, .rules = kPageRules, .fixed_action = true},
    CommandSpec{.name = "template-personal", .variant = "TemplatePersonal", .about = "Get personal template pages",
                .flags = kTemplatePersonalFlags, .rules = kPageRules, .fixed_action = true},
    CommandSpec{.name = "list", .variant = "List", .about = "Get a schedules list", .flags = kListFlags,
                .rules = kPageRules, .fixed_action = true},
    CommandSpec{.name = "create-once-task", .variant = "CreateOnceTask",
                .about = "Save cloud phone once scheduled task", .flags = kCreateOnceTaskFlags,
                .fixed_action = true},
    CommandSpec{.name = "cancel", .variant = "Cancel", .about = "Cancel schedule", .flags = kCancelFlags,
                .rules = kCancelRules, .fixed_action = true},
    CommandSpec{.name = "subtask-list", .variant = "SubtaskList", .about = "Page query task executions record",
                .flags = kSubtaskListFlags, .rules = kPageRules, .fixed_action = true},
    CommandSpec{.name = "subtask-detail", .variant = "SubtaskDetail", .about = "Get a task execution",
                .flags = kSubtaskDetailFlags, .fixed_action = true, .complete_path = schedule_request_path},
    CommandSpec{.name = "subtask-cancel", .variant = "SubtaskCancel", .about = "Cancel execution",
                .flags = kCancelFlags, .rules = kSubtaskCancelRules, .fixed_action = true,
                .complete_path = schedule_request_path},
};

}  // namespace

std::span<const CommandSpec> schedule_subcommands() { return kScheduleCommands; }

}  // namespace qv
