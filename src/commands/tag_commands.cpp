// `tag`: environment tags. The subcommands in help order, each one table entry.
#include <array>

#include "cli/command_table.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::tag {

namespace {

using enum FlagKind;

constexpr FlagSpec kTagName{.name = "tag-name", .meaning = "Name of the tag"};

constexpr std::array kEditFlags = {FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Tag ID"},
                                   with_meaning(kTagName, "The new name")};
constexpr std::array kEditRules = {require_present_rule("id"), require_present_rule("tagName")};

constexpr std::array kCreateFlags = {kTagName};
constexpr std::array kCreateRules = {require_present_rule("tagName")};

// `--ids/-i`: repeated, never split at commas.
constexpr std::array kDeleteFlags = {FlagSpec{.name = "ids",
                                              .short_name = 'i',
                                              .kind = U64List,
                                              .is = ValueIs::identifier,
                                              .meaning = "IDs of the tags to delete"}};
constexpr std::array kDeleteRules = {require_non_empty_array_rule("ids")};

// `list` has no flags and no rules: its route is GET, so whatever it assembles is dropped, but
// an invalid --json-data still fails.
constexpr std::array kCommands = {
    CommandSpec{
        .name = "list",
        .about = "List all tags",
        .method = "GET",
        .path = "/api/envtag/all",
        .tool = {.title = "List environment tags", .summary = "List every environment tag", .effect = Effect::Reads}},
    CommandSpec{.name = "edit",
                .about = "Modify tag",
                .path = "/api/envtag/edit",
                .flags = kEditFlags,
                .rules = kEditRules,
                .tool = {.title = "Rename tag", .summary = "Rename a tag", .effect = Effect::Changes}},
    CommandSpec{.name = "create",
                .about = "Create tag",
                .path = "/api/envtag/create",
                .flags = kCreateFlags,
                .rules = kCreateRules,
                .tool = {.title = "Create tag", .summary = "Create a tag", .effect = Effect::Changes}},
    CommandSpec{
        .name = "delete",
        .about = "Delete tag",
        .path = "/api/envtag/delete",
        .flags = kDeleteFlags,
        .rules = kDeleteRules,
        .tool = {.title = "Delete environment tags", .summary = "Delete environment tags", .effect = Effect::Destroys}},
};

}  // namespace

// The GET routes of this group send no body.
constinit const CommandSpec kGroup{
    .name = "tag", .about = "Tag management", .subcommands = kCommands, .get_drops_body = true};

}  // namespace qv::tag
