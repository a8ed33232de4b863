// `cloudphone` file and app commands, upload to app-hide-accessibility, in help order. No
// command here opens a local file: paths, names and URLs are text for the API. The cloud
// phone's `id` is a number everywhere except in the two refused commands.
#include <array>

#include "main/cloudphone_commands.hpp"

namespace qv {

namespace {

constexpr FlagSpec kNumberId = cloudphone_flag("id", "ID", FlagKind::U64, "id");
constexpr FlagSpec kFilePath = cloudphone_flag("file-path", "FILE_PATH", FlagKind::Text, "filePath");
constexpr FlagSpec kPackageName = cloudphone_flag("package-name", "PACKAGE_NAME", FlagKind::Text, "packageName");

// upload and install-app are refused before anything is built; their flags exist only so that
// the parser accepts (or rejects) the command line as usual. They write no key.
constexpr std::array kUploadFlags = {
    cloudphone_flag("id", "ID", FlagKind::Text, {}),
    cloudphone_flag("file", "FILE", FlagKind::Text, {}),
};
constexpr std::array kInstallAppFlags = {
    cloudphone_flag("id", "ID", FlagKind::Text, {}),
    cloudphone_flag("app-version-id", "APP_VERSION_ID", FlagKind::Text, {}),
    cloudphone_flag("package-name", "PACKAGE_NAME", FlagKind::Text, {}),
    cloudphone_flag("version-code", "VERSION_CODE", FlagKind::U32, {}),
    cloudphone_flag("file", "FILE", FlagKind::Text, {}),
};

constexpr std::array kFileGetUploadUrlFlags = {kNumberId,
                                               cloudphone_flag("file-name", "FILE_NAME", FlagKind::Text, "fileName")};
constexpr std::array kFileGetUploadUrlRules = {
    require_present_rule("id", "cloudphone file-get-upload-url requires `id`; pass --id or include it in --json-data"),
    require_present_rule("fileName", "cloudphone file-get-upload-url requires `fileName`; pass --file-name or include "
                                     "it in --json-data"),
};

// The URL may have any form; the API judges it.
constexpr std::array kFileUploadByUrlFlags = {
    kNumberId,
    cloudphone_flag("url", "URL", FlagKind::Text, "url"),
    cloudphone_flag("upload-dest", "UPLOAD_DEST", FlagKind::Text, "uploadDest"),
};
constexpr std::array kFileUploadByUrlRules = {
    require_present_rule("id", "cloudphone file-upload-by-url requires `id`; pass --id or include it in --json-data"),
    require_present_rule("url", "cloudphone file-upload-by-url requires `url`; pass --url or include it in --json-data"),
    require_present_rule("uploadDest", "cloudphone file-upload-by-url requires `uploadDest`; pass --upload-dest or "
                                       "include it in --json-data"),
};

// The upload's file identifier is text, the download's identifier a number.
constexpr std::array kFileUploadResultFlags = {kNumberId,
                                               cloudphone_flag("file-id", "FILE_ID", FlagKind::Text, "fileId")};
constexpr std::array kFileUploadResultRules = {
    require_present_rule("id", "cloudphone file-upload-result requires `id`; pass --id or include it in --json-data"),
    require_present_rule("fileId", "cloudphone file-upload-result requires `fileId`; pass --file-id or include it in "
                                   "--json-data"),
};

constexpr std::array kFileDownloadFlags = {kNumberId, kFilePath};
constexpr std::array kFileDownloadRules = {
    require_present_rule("id", "cloudphone file-download requires `id`; pass --id or include it in --json-data"),
    require_present_rule("filePath", "cloudphone file-download requires `filePath`; pass --file-path or include it "
                                     "in --json-data"),
};

constexpr std::array kFileDownloadResultFlags = {kNumberId,
                                                 cloudphone_flag("down-id", "DOWN_ID", FlagKind::U64, "downId")};
constexpr std::array kFileDownloadResultRules = {
    require_present_rule("id", "cloudphone file-download-result requires `id`; pass --id or include it in --json-data"),
    require_present_rule("downId", "cloudphone file-download-result requires `downId`; pass --down-id or include it "
                                   "in --json-data"),
};

constexpr std::array kSetKeyboxFlags = {kNumberId, kFilePath};
constexpr std::array kSetKeyboxRules = {
    require_present_rule("id", "cloudphone set-keybox requires `id`; pass --id or include it in --json-data"),
    require_present_rule("filePath", "cloudphone set-keybox requires `filePath`; pass --file-path or include it in "
                                     "--json-data"),
};

// Pages are counted from `pageNum` here, not the `pageNo` of list, and ten to a page.
constexpr std::array kAppListFlags = {
    always_written(cloudphone_flag("app-name", "APP_NAME", FlagKind::Text, "appName")),
    cloudphone_flag("page-num", "PAGE_NUM", FlagKind::U32, "pageNum"),
    cloudphone_flag("page-size", "PAGE_SIZE", FlagKind::U32, "pageSize"),
};
constexpr std::array kAppListRules = {
    default_number_rule("pageNum", 1),
    default_number_rule("pageSize", 10),
};

constexpr std::array kAppInstalledListFlags = {kNumberId};
constexpr std::array kAppInstalledListRules = {
    require_present_rule("id", "cloudphone app-installed-list requires `id`; pass --id or include it in --json-data"),
};

// app-start, app-restart, app-stop and app-uninstall: one phone, one package.
constexpr std::array kAppFlags = {kNumberId, kPackageName};
constexpr std::array kAppStartRules = {
    require_present_rule("id", "cloudphone app-start requires `id`; pass --id or include it in --json-data"),
    require_present_rule("packageName", "cloudphone app-start requires `packageName`; pass --package-name or include "
                                        "it in --json-data"),
};
constexpr std::array kAppRestartRules = {
    require_present_rule("id", "cloudphone app-restart requires `id`; pass --id or include it in --json-data"),
    require_present_rule("packageName", "cloudphone app-restart requires `packageName`; pass --package-name or "
                                        "include it in --json-data"),
};
constexpr std::array kAppStopRules = {
    require_present_rule("id", "cloudphone app-stop requires `id`; pass --id or include it in --json-data"),
    require_present_rule("packageName", "cloudphone app-stop requires `packageName`; pass --package-name or include "
                                        "it in --json-data"),
};
constexpr std::array kAppUninstallRules = {
    require_present_rule("id", "cloudphone app-uninstall requires `id`; pass --id or include it in --json-data"),
    require_present_rule("packageName", "cloudphone app-uninstall requires `packageName`; pass --package-name or "
                                        "include it in --json-data"),
};

// Lists on both sides: several phones, several packages.
constexpr std::array kAppHideAccessibilityFlags = {
    cloudphone_flag("ids", "IDS", FlagKind::U64List, "ids", 'i'),
    cloudphone_flag("package-name", "PACKAGE_NAME", FlagKind::TextList, "packageName", 'p'),
};
constexpr std::array kAppHideAccessibilityRules = {
    require_non_empty_array_rule("ids", "cloudphone app-hide-accessibility requires `ids`; pass --ids/-i or include "
                                        "it in --json-data"),
    require_non_empty_array_rule("packageName", "cloudphone app-hide-accessibility requires `packageName`; pass "
                                                "--package-name/-p or include it in --json-data"),
};

constexpr std::array kAppCommands = {
    CommandSpec{.name = "upload", .variant = "Upload", .about = "Upload file to cloud phone", .flags = kUploadFlags,
                .refusal = "file upload is not yet supported, please use the GUI client"},
    CommandSpec{.name = "file-get-upload-url", .variant = "FileGetUploadUrl", .about = "Get temporary upload file URL",
                .flags = kFileGetUploadUrlFlags, .rules = kFileGetUploadUrlRules},
    CommandSpec{.name = "file-upload-by-url", .variant = "FileUploadByUrl", .about = "Upload file for url",
                .flags = kFileUploadByUrlFlags, .rules = kFileUploadByUrlRules},
    CommandSpec{.name = "file-upload-result", .variant = "FileUploadResult", .about = "Upload file result",
                .flags = kFileUploadResultFlags, .rules = kFileUploadResultRules},
    CommandSpec{.name = "file-download", .variant = "FileDownload", .about = "File download",
                .flags = kFileDownloadFlags, .rules = kFileDownloadRules},
    CommandSpec{.name = "file-download-result", .variant = "FileDownloadResult", .about = "File download result",
                .flags = kFileDownloadResultFlags, .rules = kFileDownloadResultRules},
    CommandSpec{.name = "set-keybox", .variant = "SetKeybox", .about = "Set Keybox", .flags = kSetKeyboxFlags,
                .rules = kSetKeyboxRules},
    CommandSpec{.name = "install-app", .variant = "InstallApp", .about = "Install custom app",
                .flags = kInstallAppFlags,
                .refusal = "app install is not yet supported, please use the GUI client"},
    CommandSpec{.name = "app-list", .variant = "AppList", .about = "Get APP application list",
                .flags = kAppListFlags, .rules = kAppListRules},
    CommandSpec{.name = "app-installed-list", .variant = "AppInstalledList", .about = "Query installed apps list",
                .flags = kAppInstalledListFlags, .rules = kAppInstalledListRules},
    CommandSpec{.name = "app-start", .variant = "AppStart", .about = "Launch APP", .flags = kAppFlags,
                .rules = kAppStartRules},
    CommandSpec{.name = "app-restart", .variant = "AppRestart", .about = "Restart APP", .flags = kAppFlags,
                .rules = kAppRestartRules},
    CommandSpec{.name = "app-stop", .variant = "AppStop", .about = "Stop APP", .flags = kAppFlags,
                .rules = kAppStopRules},
    CommandSpec{.name = "app-uninstall", .variant = "AppUninstall", .about = "Uninstall APP", .flags = kAppFlags,
                .rules = kAppUninstallRules},
    CommandSpec{.name = "app-hide-accessibility", .variant = "AppHideAccessibility",
                .about = "Set Hide Accessibility App", .flags = kAppHideAccessibilityFlags,
                .rules = kAppHideAccessibilityRules},
};

}  // namespace

std::span<const CommandSpec> cloudphone_app_commands() { return kAppCommands; }

}  // namespace qv
