// `group`: environment groups. The subcommands in help order, each one table entry.
#include <array>
#include <span>

#include "main/command_groups.hpp"
#include "main/organisation_flags.hpp"

namespace qv {

namespace {

using namespace org;

constexpr FlagSpec kGroupNameFlag = text("group-name", "GROUP_NAME", "groupName");

constexpr std::array kListFlags = {
    kGroupNameFlag,
    u32("page-no", "PAGE_NO", "pageNo"),
    u32("page-size", "PAGE_SIZE", "pageSize"),
};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 10)};

constexpr std::array kEditFlags = {u64("id", "ID", "id"), kGroupNameFlag};
constexpr std::array kEditRules = {
    require_present_rule("id", "group edit requires `id`; pass --id or include it in --json-data"),
    require_present_rule("groupName",
                         "group edit requires `groupName`; pass --group-name or include it in --json-data"),
};

constexpr std::array kCreateFlags = {kGroupNameFlag};
constexpr std::array kCreateRules = {
    require_present_rule("groupName",
                         "group create requires `groupName`; pass --group-name or include it in --json-data"),
};

constexpr std::array kDeleteFlags = {kIdsFlag};
constexpr std::array kDeleteRules = {
    require_non_empty_array_rule("ids", "group delete requires `ids`; pass --ids/-i or include it in --json-data"),
};

constexpr std::array kGroupCommands = {
    CommandSpec{.name = "list", .variant = "List", .about = "List groups", .flags = kListFlags,
                .rules = kListRules},
    CommandSpec{.name = "edit", .variant = "Edit", .about = "Modify group", .flags = kEditFlags,
                .rules = kEditRules},
    CommandSpec{.name = "create", .variant = "Create", .about = "Create group", .flags = kCreateFlags,
                .rules = kCreateRules},
    CommandSpec{.name = "delete", .variant = "Delete", .about = "Delete group", .flags = kDeleteFlags,
                .rules = kDeleteRules},
};

}  // namespace

std::span<const CommandSpec> group_subcommands() { return kGroupCommands; }

}  // namespace qv
