// `cloudphone`: the 26 subcommands in help order, the device commands (list .. reset) first,
// then the file and app commands. Identifiers are typed per command as the API expects them:
// numbers for info, exe-command and the file and app commands; strings for power-on, power-off
// and reset; string lists for edit, delete and update-adb. No command here opens a local file:
// paths, names and URLs are text for the API.
#include <array>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/body_rules.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::cloudphone {

namespace {

using enum FlagKind;
using enum Written;

constexpr FlagSpec kNumberId{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Cloud phone ID"};
constexpr FlagSpec kTextId{.name = "id", .meaning = "Cloud phone ID"};
constexpr FlagSpec kIds{.name = "ids", .short_name = 'i', .kind = TextList, .meaning = "Cloud phone IDs"};

constexpr std::array kListFlags = {
    // Both filters go out in every list request, null when not given.
    FlagSpec{.name = "keyword",
             .is = ValueIs::filter,
             .written = Always,
             .meaning = "Only cloud phones that match this text"},
    FlagSpec{.name = "bind-ip",
             .kind = Bool,
             .is = ValueIs::filter,
             .written = Always,
             .meaning = "Only cloud phones with (true) or without (false) a bound IP"},
    FlagSpec{.name = "page-no", .kind = U32, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"},
    FlagSpec{.name = "page-size", .kind = U32, .is = ValueIs::page, .meaning = "Cloud phones per page (default 100)"},
};
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 100)};

// The model codes and the range are advice for the user; the API judges the values.
constexpr std::array kCreateFlags = {
    FlagSpec{.name = "sku-id",
             .help = "Cloud phone model. 10002=Android 12, 10013=Android 13, 10005=Android 14, "
                     "10004=Android 15, 10014=Android 15A"},
    FlagSpec{.name = "quantity", .kind = U32, .help = "Number of cloud phones to create. Range: 1-10"},
};
constexpr std::array kCreateRules = {require_present_rule("skuId"), default_number_rule("quantity", 1)};

// The key is `id` although it holds a list.
constexpr std::array kEditFlags = {
    FlagSpec{.name = "id", .short_name = 'i', .kind = TextList, .meaning = "IDs of the cloud phones to change"},
    FlagSpec{.name = "env-name", .meaning = "The new name"}};
constexpr std::array kEditRules = {require_non_empty_array_rule("id")};

constexpr std::array kIdsFlags = {kIds};
constexpr std::array kIdsRequired = {require_non_empty_array_rule("ids")};

constexpr std::array kNumberIdFlags = {kNumberId};
constexpr std::array kAppInstalledListFlags = {as_filter(kNumberId)};
constexpr std::array kIdRequired = {require_present_rule("id")};

// A number here, where create takes the model as text.
constexpr std::array kBrandModelsFlags = {FlagSpec{
    .name = "sku-id", .kind = U64, .is = ValueIs::identifier, .meaning = "Cloud phone model code, such as 10002"}};
constexpr std::array kBrandModelsRules = {require_present_rule("skuId")};

// update-adb checks the kinds, not just the presence, of both keys. The body is an object by
// now; it goes out unchanged, whatever the elements of `ids` are.
[[nodiscard]] std::optional<BuildFailure> validate_update_adb(const BuildContext& ctx, Json& body) {
  using Check = BodyFailure::Check;
  const auto failed = [&](Check check, const char* member, MemberKind expected) {
    return failed_check(ctx, check, {member}, expected, BodyFailure::Hint::with_value);
  };
  const auto enable = body.find("enableAdb");
  if (enable == body.end()) return failed(Check::missing, "enableAdb", MemberKind::boolean);
  if (!enable->is_boolean()) return failed(Check::wrong_kind, "enableAdb", MemberKind::boolean);
  const auto ids = body.find("ids");
  if (ids == body.end()) return failed(Check::missing, "ids", MemberKind::non_empty_array);
  if (!ids->is_array()) return failed(Check::wrong_kind, "ids", MemberKind::array);
  if (ids->empty()) return failed(Check::wrong_kind, "ids", MemberKind::non_empty_array);
  return std::nullopt;
}

constexpr std::array kUpdateAdbFlags = {
    FlagSpec{.name = "enable-adb",
             .placeholder = kBoolWords,
             .kind = Bool,
             .help = "ADB status to apply: true=enable, false=disable"},
    kIds,
};
constexpr std::array kUpdateAdbRules = {custom_rule(validate_update_adb)};
constexpr std::string_view kUpdateAdbAfterHelp =
    "Examples:\n"
    "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb true\n"
    "  qv-cli cloudphone update-adb --ids 1698131367043136 --enable-adb false\n"
    "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":true,\"ids\":[\"1698131367043136\"]}'\n"
    "  qv-cli cloudphone update-adb --json-data '{\"enableAdb\":false,\"ids\":[\"1698131367043136\"]}'";

// The command is one string; it is neither split nor quoted.
constexpr std::array kExeCommandFlags = {kNumberId,
                                         FlagSpec{.name = "command", .meaning = "The shell command, as one string"}};
constexpr std::array kExeCommandRules = {require_present_rule("id"), require_present_rule("command")};

// power-on, power-off and reset check nothing: the assembled body goes out as it is.
constexpr std::array kPowerFlags = {kTextId};

// upload and install-app are refused before anything is built; their flags exist only so that
// the parser accepts (or rejects) the command line as usual. They write no key.
constexpr std::array kUploadFlags = {FlagSpec{.name = "id", .written = Never},
                                     FlagSpec{.name = "file", .is = ValueIs::path, .written = Never}};
constexpr std::array kInstallAppFlags = {
    FlagSpec{.name = "id", .written = Never},
    FlagSpec{.name = "app-version-id", .written = Never},
    FlagSpec{.name = "package-name", .written = Never},
    FlagSpec{.name = "version-code", .kind = U32, .written = Never},
    FlagSpec{.name = "file", .is = ValueIs::path, .written = Never},
};

constexpr std::array kFileGetUploadUrlFlags = {kNumberId,
                                               FlagSpec{.name = "file-name", .meaning = "Name of the file to upload"}};
constexpr std::array kFileGetUploadUrlRules = {require_present_rule("id"), require_present_rule("fileName")};

// The URL may have any form; the API judges it.
constexpr std::array kFileUploadByUrlFlags = {
    kNumberId, FlagSpec{.name = "url", .meaning = "URL of the file"},
    FlagSpec{.name = "upload-dest", .meaning = "Where on the cloud phone the file goes"}};
constexpr std::array kFileUploadByUrlRules = {require_present_rule("id"), require_present_rule("url"),
                                              require_present_rule("uploadDest")};

// The upload's file identifier is text, the download's identifier a number.
constexpr std::array kFileUploadResultFlags = {kNumberId,
                                               FlagSpec{.name = "file-id", .meaning = "File ID of the upload"}};
constexpr std::array kFileUploadResultRules = {require_present_rule("id"), require_present_rule("fileId")};

constexpr std::array kFilePathFlags = {
    kNumberId, FlagSpec{.name = "file-path", .is = ValueIs::path, .meaning = "Path of the file"}};
constexpr std::array kFilePathRules = {require_present_rule("id"), require_present_rule("filePath")};

constexpr std::array kFileDownloadResultFlags = {
    kNumberId, FlagSpec{.name = "down-id", .kind = U64, .is = ValueIs::identifier, .meaning = "ID of the download"}};
constexpr std::array kFileDownloadResultRules = {require_present_rule("id"), require_present_rule("downId")};

// Pages are counted from `pageNum` here, not the `pageNo` of list, and ten to a page.
constexpr std::array kAppListFlags = {
    FlagSpec{.name = "app-name", .is = ValueIs::filter, .written = Always, .meaning = "Only apps of this name"},
    FlagSpec{.name = "page-num", .kind = U32, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"},
    FlagSpec{.name = "page-size", .kind = U32, .is = ValueIs::page, .meaning = "Apps per page (default 10)"},
};
constexpr std::array kAppListRules = {default_number_rule("pageNum", 1), default_number_rule("pageSize", 10)};

// app-start, app-restart, app-stop and app-uninstall: one phone, one package.
constexpr std::array kAppFlags = {
    kNumberId, FlagSpec{.name = "package-name", .meaning = "Package name of the app, such as com.example.app"}};
constexpr std::array kAppRules = {require_present_rule("id"), require_present_rule("packageName")};

// Lists on both sides: several phones, several packages.
constexpr std::array kAppHideAccessibilityFlags = {
    FlagSpec{
        .name = "ids", .short_name = 'i', .kind = U64List, .is = ValueIs::identifier, .meaning = "Cloud phone IDs"},
    FlagSpec{.name = "package-name", .short_name = 'p', .kind = TextList, .meaning = "Package names of the apps"},
};
constexpr std::array kAppHideAccessibilityRules = {require_non_empty_array_rule("ids"),
                                                   require_non_empty_array_rule("packageName")};

// update-adb's own rule requires both members.
constexpr std::array<std::string_view, 2> kUpdateAdbMembers = {"enableAdb", "ids"};

constexpr std::array kCommands = {
    CommandSpec{.name = "list",
                .about = "Getting a list of cloud phone profiles",
                .path = "/api/cloudphone/page",
                .flags = kListFlags,
                .rules = kListRules,
                .tool = {.title = "List cloud phones",
                         .summary = "List cloud phones, a page at a time",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "create",
                .about = "Creating a Cloud Phone Profile",
                .path = "/api/cloudphone/create",
                .flags = kCreateFlags,
                .rules = kCreateRules,
                .tool = {.title = "Create cloud phones",
                         .summary = "Create cloud phones of a model",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "edit",
                .about = "Modify the cloud phone profile",
                .path = "/api/cloudphone/edit/batch",
                .flags = kEditFlags,
                .rules = kEditRules,
                .tool = {.title = "Rename cloud phones", .summary = "Rename cloud phones", .effect = Effect::Changes}},
    CommandSpec{.name = "delete",
                .about = "Delete cloud phone profile",
                .path = "/api/cloudphone/delete/batch",
                .flags = kIdsFlags,
                .rules = kIdsRequired,
                .tool = {.title = "Delete cloud phones", .summary = "Delete cloud phones", .effect = Effect::Destroys}},
    CommandSpec{.name = "info",
                .about = "Cloud phone details",
                .path = "/api/cloudphone/info",
                .flags = kNumberIdFlags,
                .rules = kIdRequired,
                .tool = {.title = "Cloud phone details",
                         .summary = "Get the details of one cloud phone",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "brand-models",
                .about = "Query brand & model list",
                .path = "/api/cloudphone/brand/models",
                .flags = kBrandModelsFlags,
                .rules = kBrandModelsRules,
                .tool = {.title = "Cloud phone brands and models",
                         .summary = "List the device brands and models of a cloud phone model code",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "update-adb",
                .about = "Update cloud phone ADB status",
                .after_help = kUpdateAdbAfterHelp,
                .path = "/api/cloudphone/updateAdb",
                .flags = kUpdateAdbFlags,
                .rules = kUpdateAdbRules,
                .tool = {.title = "Turn ADB on or off",
                         .summary = "Turn ADB on or off on cloud phones",
                         .effect = Effect::Changes,
                         .required = kUpdateAdbMembers}},
    CommandSpec{.name = "exe-command",
                .about = "Execute shell command",
                .path = "/api/cloudphone/exeCommand",
                .flags = kExeCommandFlags,
                .rules = kExeCommandRules,
                .tool = {.title = "Run a shell command on a cloud phone",
                         .summary = "Run a shell command on a cloud phone",
                         .effect = Effect::Destroys}},
    CommandSpec{.name = "power-on",
                .about = "Start cloud phone",
                .path = "/api/cloudphone/powerOn",
                .flags = kPowerFlags,
                .tool = {.title = "Power on cloud phone",
                         .summary = "Start (power on) a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{
        .name = "power-off",
        .about = "Power off cloud phone",
        .path = "/api/cloudphone/powerOff",
        .flags = kPowerFlags,
        .tool = {.title = "Power off cloud phone", .summary = "Power off a cloud phone", .effect = Effect::Changes}},
    CommandSpec{.name = "reset",
                .about = "Reset cloud phone",
                .path = "/api/cloudphone/newMachine",
                .flags = kPowerFlags,
                .tool = {.title = "Reset cloud phone",
                         .summary = "Reset a cloud phone to a new device, wiping its data",
                         .effect = Effect::Destroys}},
    CommandSpec{.name = "upload",
                .about = "Upload file to cloud phone",
                .path = "/api/cloudphone/uploadFile",
                .flags = kUploadFlags,
                .refusal = "file upload is not yet supported, please use the GUI client",
                .tool = {.effect = Effect::Changes}},
    CommandSpec{.name = "file-get-upload-url",
                .about = "Get temporary upload file URL",
                .path = "/api/cloudphone/upload/file/signedUrl",
                .flags = kFileGetUploadUrlFlags,
                .rules = kFileGetUploadUrlRules,
                .tool = {.title = "Cloud phone upload URL",
                         .summary = "Get a temporary URL to upload a file for a cloud phone",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "file-upload-by-url",
                .about = "Upload file for url",
                .path = "/api/cloudphone/upload/file",
                .flags = kFileUploadByUrlFlags,
                .rules = kFileUploadByUrlRules,
                .tool = {.title = "Send a file to a cloud phone from a URL",
                         .summary = "Have a cloud phone fetch a file from a URL",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "file-upload-result",
                .about = "Upload file result",
                .path = "/api/cloudphone/upload/file/result",
                .flags = kFileUploadResultFlags,
                .rules = kFileUploadResultRules,
                .tool = {.title = "Cloud phone upload result",
                         .summary = "Get the result of a file upload to a cloud phone",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "file-download",
                .about = "File download",
                .path = "/api/cloudphone/download",
                .flags = kFilePathFlags,
                .rules = kFilePathRules,
                .tool = {.title = "Download a file from a cloud phone",
                         .summary = "Start downloading a file from a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "file-download-result",
                .about = "File download result",
                .path = "/api/cloudphone/download/result",
                .flags = kFileDownloadResultFlags,
                .rules = kFileDownloadResultRules,
                .tool = {.title = "Cloud phone download result",
                         .summary = "Get the result of a file download from a cloud phone",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "set-keybox",
                .about = "Set Keybox",
                .path = "/api/cloudphone/setKeyBox",
                .flags = kFilePathFlags,
                .rules = kFilePathRules,
                .tool = {.title = "Set cloud phone keybox",
                         .summary = "Set a cloud phone's keybox from a file",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "install-app",
                .about = "Install custom app",
                .path = "/api/cloudphone/app/install",
                .flags = kInstallAppFlags,
                .refusal = "app install is not yet supported, please use the GUI client",
                .tool = {.effect = Effect::Changes}},
    CommandSpec{.name = "app-list",
                .about = "Get APP application list",
                .path = "/api/cloudphone/app/page",
                .flags = kAppListFlags,
                .rules = kAppListRules,
                .tool = {.title = "Installable cloud phone apps",
                         .summary = "List the apps that can be installed, a page at a time",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "app-installed-list",
                .about = "Query installed apps list",
                .path = "/api/cloudphone/app/installedList",
                .flags = kAppInstalledListFlags,
                .rules = kIdRequired,
                .tool = {.title = "Installed cloud phone apps",
                         .summary = "List the apps installed on a cloud phone",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "app-start",
                .about = "Launch APP",
                .path = "/api/cloudphone/app/start",
                .flags = kAppFlags,
                .rules = kAppRules,
                .tool = {.title = "Launch cloud phone app",
                         .summary = "Launch an app on a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "app-restart",
                .about = "Restart APP",
                .path = "/api/cloudphone/app/restart",
                .flags = kAppFlags,
                .rules = kAppRules,
                .tool = {.title = "Restart cloud phone app",
                         .summary = "Restart an app on a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "app-stop",
                .about = "Stop APP",
                .path = "/api/cloudphone/app/stop",
                .flags = kAppFlags,
                .rules = kAppRules,
                .tool = {.title = "Stop cloud phone app",
                         .summary = "Stop an app on a cloud phone",
                         .effect = Effect::Changes}},
    CommandSpec{.name = "app-uninstall",
                .about = "Uninstall APP",
                .path = "/api/cloudphone/app/uninstall",
                .flags = kAppFlags,
                .rules = kAppRules,
                .tool = {.title = "Uninstall cloud phone app",
                         .summary = "Uninstall an app from a cloud phone",
                         .effect = Effect::Destroys}},
    CommandSpec{.name = "app-hide-accessibility",
                .about = "Set Hide Accessibility App",
                .path = "/api/cloudphone/app/setHideAccessibilityApp",
                .flags = kAppHideAccessibilityFlags,
                .rules = kAppHideAccessibilityRules,
                .tool = {.title = "Hide apps from accessibility services",
                         .summary = "Hide apps from the accessibility services of cloud phones",
                         .effect = Effect::Changes}},
};

}  // namespace

constinit const CommandSpec kGroup{.name = "cloudphone", .about = "Cloud phone management", .subcommands = kCommands};

}  // namespace qv::cloudphone
