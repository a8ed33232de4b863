// `cloudphone` device commands, list to reset, in help order. Identifiers are typed per
// command as the API expects them: numbers for info and exe-command, strings for power-on,
// power-off and reset, string lists for edit, delete and update-adb.
#include <array>

#include "main/cloudphone_commands.hpp"
#include "main/payload.hpp"

namespace qv {

namespace {

constexpr FlagSpec kNumberId = cloudphone_flag("id", "ID", FlagKind::U64, "id");
constexpr FlagSpec kTextId = cloudphone_flag("id", "ID", FlagKind::Text, "id");

constexpr std::array kListFlags = {
    // Both filters go out in every list request, null when not given.
    always_written(cloudphone_flag("keyword", "KEYWORD", FlagKind::Text, "keyword")),
    always_written(cloudphone_flag("bind-ip", "BIND_IP", FlagKind::Bool, "bindIp")),
    cloudphone_flag("page-no", "PAGE_NO", FlagKind::U32, "pageNo"),
    cloudphone_flag("page-size", "PAGE_SIZE", FlagKind::U32, "pageSize"),
};
constexpr std::array kListRules = {
    default_number_rule("pageNo", 1),
    default_number_rule("pageSize", 100),
};

// The model codes and the range are advice for the user; the API judges the values.
constexpr std::array kCreateFlags = {
    FlagSpec{.name = "sku-id", .placeholder = "SKU_ID",
             .help = "Cloud phone model. 10002=Android 12, 10013=Android 13, 10005=Android 14, "
                     "10004=Android 15, 10014=Android 15A",
             .json_key = "skuId"},
    FlagSpec{.name = "quantity", .placeholder = "QUANTITY", .kind = FlagKind::U32,
             .help = "Number of cloud phones to create. Range: 1-10", .json_key = "quantity"},
};
constexpr std::array kCreateRules = {
    require_present_rule("skuId", "cloudphone create requires `skuId`; pass --sku-id or include it in --json-data"),
    default_number_rule("quantity", 1),
};

// The key is `id` although it holds a list.
constexpr std::array kEditFlags = {
    cloudphone_flag("id", "ID", FlagKind::TextList, "id", 'i'),
    cloudphone_flag("env-name", "ENV_NAME", FlagKind::Text, "envName"),
};
constexpr std::array kEditRules = {
    require_non_empty_array_rule("id", "cloudphone edit requires `id`; pass --id/-i or include it in --json-data"),
};

constexpr std::array kDeleteFlags = {cloudphone_flag("ids", "IDS", FlagKind::TextList, "ids", 'i')};
constexpr std::array kDeleteRules = {
    require_non_empty_array_rule("ids", "cloudphone delete requires `ids`; pass --ids/-i or include it in --json-data"),
};

constexpr std::array kInfoFlags = {kNumberId};
constexpr std::array kInfoRules = {
    require_present_rule("id", "cloudphone info requires `id`; pass --id or include it in --json-data"),
};

// A number here, where create takes the model as text.
constexpr std::array kBrandModelsFlags = {cloudphone_flag("sku-id", "SKU_ID", FlagKind::U64, "skuId")};
constexpr std::array kBrandModelsRules = {
    require_present_rule("skuId", "cloudphone brand-models requires `skuId`; pass --sku-id or include it in --json-data"),
};

// update-adb checks the kinds, not just the presence, of both keys. The body has already been
// read back as an object; it goes out unchanged, whatever the elements of `ids` are.
std::optional<Error> validate_update_adb(const BuildContext&, Json& body) {
  const auto enable = body.find("enableAdb");
  if (enable == body.end()) {
    return Error{"cloudphone update-adb requires `enableAdb`; pass --enable-adb true|false or include it in --json-data"};
  }
  if (!enable->is_boolean()) {
    return Error{"cloudphone update-adb requires `enableAdb` to be a boolean; pass --enable-adb true|false or "
                 "include it in --json-data"};
  }
  const auto ids = body.find("ids");
  if (ids == body.end()) {
    return Error{"cloudphone update-adb requires `ids`; pass --ids ... or include it in --json-data"};
  }
  if (!ids->is_array()) {
    return Error{"cloudphone update-adb requires `ids` to be an array; pass --ids ... or include it in --json-data"};
  }
  if (ids->empty()) {
    return Error{"cloudphone update-adb requires `ids` to be a non-empty array; pass --ids ... or include it in "
                 "--json-data"};
  }
  return std::nullopt;
}

constexpr std::array kUpdateAdbFlags = {
    FlagSpec{.name = "enable-adb", .placeholder = "true|false", .kind = FlagKind::Bool,
             .help = "ADB status to apply: true=enable, false=disable", .json_key = "enableAdb"},
    cloudphone_flag("ids", "IDS", FlagKind::TextList, "ids", 'i'),
};
constexpr std::array kUpdateAdbRules = {custom_rule(validate_update_adb)};

constexpr std::string_view kUpdateAdbAfterHelp =
    "Examples:\n"
    "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb true\n"
    "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb false\n"
    "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":true,\"ids\":[\"1698131367043136\"]}'\n"
    "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":false,\"ids\":[\"1698131367043136\"]}'";

// The command is one string; it is neither split nor quoted.
constexpr std::array kExeCommandFlags = {kNumberId, cloudphone_flag("command", "COMMAND", FlagKind::Text, "command")};
constexpr std::array kExeCommandRules = {
    require_present_rule("id", "cloudphone exe-command requires `id`; pass --id or include it in --json-data"),
    require_present_rule("command", "cloudphone exe-command requires `command`; pass --command or include it in "
                                    "--json-data"),
};

// power-on, power-off and reset check nothing: the assembled body goes out as it is.
constexpr std::array kPowerFlags = {kTextId};

constexpr std::array kDeviceCommands = {
    CommandSpec{.name = "list", .variant = "List", .about = "Getting a list of cloud phone profiles",
                .flags = kListFlags, .rules = kListRules},
    CommandSpec{.name = "create", .variant = "Create", .about = "Creating a Cloud Phone Profile",
                .flags = kCreateFlags, .rules = kCreateRules},
    CommandSpec{.name = "edit", .variant = "Edit", .about = "Modify the cloud phone profile",
                .flags = kEditFlags, .rules = kEditRules},
    CommandSpec{.name = "delete", .variant = "Delete", .about = "Delete cloud phone profile",
                .flags = kDeleteFlags, .rules = kDeleteRules},
    CommandSpec{.name = "info", .variant = "Info", .about = "Cloud phone details",
                .flags = kInfoFlags, .rules = kInfoRules},
    CommandSpec{.name = "brand-models", .variant = "BrandModels", .about = "Query brand & model list",
                .flags = kBrandModelsFlags, .rules = kBrandModelsRules},
    CommandSpec{.name = "update-adb", .variant = "UpdateAdb", .about = "Update cloud phone ADB status",
                .after_help = kUpdateAdbAfterHelp, .flags = kUpdateAdbFlags, .rules = kUpdateAdbRules},
    CommandSpec{.name = "exe-command", .variant = "ExeCommand", .about = "Execute shell command",
                .flags = kExeCommandFlags, .rules = kExeCommandRules},
    CommandSpec{.name = "power-on", .variant = "PowerOn", .about = "Start cloud phone", .flags = kPowerFlags},
    CommandSpec{.name = "power-off", .variant = "PowerOff", .about = "Power off cloud phone", .flags = kPowerFlags},
    CommandSpec{.name = "reset", .variant = "Reset", .about = "Reset cloud phone", .flags = kPowerFlags},
};

}  // namespace

std::span<const CommandSpec> cloudphone_device_commands() { return kDeviceCommands; }

}  // namespace qv
