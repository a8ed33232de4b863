// `tag`: environment tags. The subcommands in help order, each one table entry.
#include <array>
#include <span>

#include "main/command_groups.hpp"
#include "main/organisation_flags.hpp"

namespace qv {

namespace {

using namespace org;

constexpr FlagSpec kTagNameFlag = text("tag-name", "TAG_NAME", "tagName");

constexpr std::array kEditFlags = {u64("id", "ID", "id"), kTagNameFlag};
constexpr std::array kEditRules = {
    require_present_rule("id", "tag edit requires `id`; pass --id or include it in --json-data"),
    require_present_rule("tagName", "tag edit requires `tagName`; pass --tag-name or include it in --json-data"),
};

constexpr std::array kCreateFlags = {kTagNameFlag};
constexpr std::array kCreateRules = {
    require_present_rule("tagName", "tag create requires `tagName`; pass --tag-name or include it in --json-data"),
};

constexpr std::array kDeleteFlags = {kIdsFlag};
constexpr std::array kDeleteRules = {
    require_non_empty_array_rule("ids", "tag delete requires `ids`; pass --ids/-i or include it in --json-data"),
};

// `list` has no flags and no rules: its route is GET, so whatever it assembles is dropped, but
// an invalid --json-data still fails.
constexpr std::array kTagCommands = {
    CommandSpec{.name = "list", .variant = "List", .about = "List all tags"},
    CommandSpec{.name = "edit", .variant = "Edit", .about = "Modify tag", .flags = kEditFlags,
                .rules = kEditRules},
    CommandSpec{.name = "create", .variant = "Create", .about = "Create tag", .flags = kCreateFlags,
                .rules = kCreateRules},
    CommandSpec{.name = "delete", .variant = "Delete", .about = "Delete tag", .flags = kDeleteFlags,
                .rules = kDeleteRules},
};

}  // namespace

std::span<const CommandSpec> tag_subcommands() { return kTagCommands; }

}  // namespace qv
