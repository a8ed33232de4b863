// `group`: environment groups. The subcommands in help order, each one table entry.
#include <array>

#include "cli/command_table.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::group {

namespace {

using enum FlagKind;

constexpr FlagSpec kGroupName{.name = "group-name", .meaning = "Name of the group"};

constexpr std::array kListFlags = {
    as_filter(with_meaning(kGroupName, "Only groups of this name")),
    FlagSpec{.name = "page-no", .kind = U32, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"},
    FlagSpec{.name = "page-size", .kind = U32, .is = ValueIs::page, .meaning = "Groups per page (default 10)"}};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

constexpr std::array kEditFlags = {
    FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Group ID"},
    with_meaning(kGroupName, "The new name")};
constexpr std::array kEditRules = {require_present_rule("id"), require_present_rule("groupName")};

constexpr std::array kCreateFlags = {kGroupName};
constexpr std::array kCreateRules = {require_present_rule("groupName")};

// `--ids/-i`: repeated, never split at commas.
constexpr std::array kDeleteFlags = {FlagSpec{.name = "ids",
                                              .short_name = 'i',
                                              .kind = U64List,
                                              .is = ValueIs::identifier,
                                              .meaning = "IDs of the groups to delete"}};
constexpr std::array kDeleteRules = {require_non_empty_array_rule("ids")};

constexpr std::array kCommands = {
    CommandSpec{.name = "list",
                .about = "List groups",
                .path = "/api/envgroup/page",
                .flags = kListFlags,
                .rules = kListRules,
                .tool = {.title = "List environment groups",
                         .summary = "List environment groups, a page at a time",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "edit",
                .about = "Modify group",
                .path = "/api/envgroup/edit",
                .flags = kEditFlags,
                .rules = kEditRules,
                .tool = {.title = "Rename environment group",
                         .summary = "Rename an environment group",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "create",
                .about = "Create group",
                .path = "/api/envgroup/create",
                .flags = kCreateFlags,
                .rules = kCreateRules,
                .tool = {.title = "Create environment group",
                         .summary = "Create an environment group",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "delete",
                .about = "Delete group",
                .path = "/api/envgroup/delete",
                .flags = kDeleteFlags,
                .rules = kDeleteRules,
                .tool = {.title = "Delete environment groups",
                         .summary = "Delete environment groups",
                         .effect = Effect::Destroys}},
};

}  // namespace

// The GET routes of this group send no body.
constinit const CommandSpec kGroup{
    .name = "group", .about = "Group management", .subcommands = kCommands, .get_drops_body = true};

}  // namespace qv::group
