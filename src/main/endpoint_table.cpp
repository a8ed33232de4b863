#include "main/endpoint_table.hpp"

#include <array>

namespace qv {

namespace {

// Every command key and the API operation it calls. Paths do not follow from command names
// (env.delete, cloudphone.reset), so this table is the only source. Paths ending in "/" get an
// identifier appended by the command.
constexpr std::array kRoutes = {
    EndpointRoute{"status", "POST", "/status"},
    EndpointRoute{"login", "POST", "/api/user/login"},
    EndpointRoute{"env.start", "POST", "/api/env/start"},
    EndpointRoute{"env.close", "POST", "/api/env/close"},
    EndpointRoute{"env.status", "POST", "/api/env/status"},
    EndpointRoute{"env.close-all", "POST", "/api/env/closeAll"},
    EndpointRoute{"env.clear-cache", "POST", "/api/env/removeLocalCache"},
    EndpointRoute{"env.screens", "POST", "/api/env/getAllScreen"},
    EndpointRoute{"env.arrange", "POST", "/api/env/arrangeWindows"},
    EndpointRoute{"env.processes", "POST", "/api/env/getAllProcessIds"},
    EndpointRoute{"env.debug-info", "POST", "/api/env/getAllDebugInfo"},
    EndpointRoute{"env.list", "POST", "/api/env/page"},
    EndpointRoute{"env.create-quick", "POST", "/api/env/create/quick"},
    EndpointRoute{"env.create-advanced", "POST", "/api/env/create/advanced"},
    EndpointRoute{"env.update", "POST", "/api/env/update"},
    EndpointRoute{"env.delete", "POST", "/api/env/removeToRecycleBin/batch"},
    EndpointRoute{"env.info", "POST", "/api/env/detail"},
    EndpointRoute{"env.ua-versions", "GET", "/api/env/advanced/ua/versions"},
    EndpointRoute{"env.ua-get", "POST", "/api/env/advanced/ua/get"},
    EndpointRoute{"env.resolution-list", "POST", "/api/env/base/resolution/list"},
    EndpointRoute{"env.platform-list", "GET", "/api/system/platform/list"},
    EndpointRoute{"env.lock-query", "POST", "/api/env/lock/query"},
    EndpointRoute{"env.timezone-language-list", "POST", "/api/env/base/list"},
    EndpointRoute{"env.clear-cloud-cache", "POST", "/api/env/cache/cleanCloud"},
    EndpointRoute{"env.fingerprint-refresh", "POST", "/api/env/fingerprint/refresh"},
    EndpointRoute{"env.set-group", "POST", "/api/env/setGroup/batch"},
    EndpointRoute{"env.set-proxy", "POST", "/api/env/setProxy/batch"},
    EndpointRoute{"env.set-remark", "POST", "/api/env/setRemark/batch"},
    EndpointRoute{"env.mobile-devices", "POST", "/api/env/base/mobile/devices"},
    EndpointRoute{"cloudphone.list", "POST", "/api/cloudphone/page"},
    EndpointRoute{"cloudphone.create", "POST", "/api/cloudphone/create"},
    EndpointRoute{"cloudphone.edit", "POST", "/api/cloudphone/edit/batch"},
    EndpointRoute{"cloudphone.delete", "POST", "/api/cloudphone/delete/batch"},
    EndpointRoute{"cloudphone.info", "POST", "/api/cloudphone/info"},
    EndpointRoute{"cloudphone.brand-models", "POST", "/api/cloudphone/brand/models"},
    EndpointRoute{"cloudphone.update-adb", "POST", "/api/cloudphone/updateAdb"},
    EndpointRoute{"cloudphone.exe-command", "POST", "/api/cloudphone/exeCommand"},
    EndpointRoute{"cloudphone.power-on", "POST", "/api/cloudphone/powerOn"},
    EndpointRoute{"cloudphone.power-off", "POST", "/api/cloudphone/powerOff"},
    EndpointRoute{"cloudphone.reset", "POST", "/api/cloudphone/newMachine"},
    EndpointRoute{"cloudphone.upload", "POST", "/api/cloudphone/uploadFile"},
    EndpointRoute{"cloudphone.file-get-upload-url", "POST", "/api/cloudphone/upload/file/signedUrl"},
    EndpointRoute{"cloudphone.file-upload-by-url", "POST", "/api/cloudphone/upload/file"},
    EndpointRoute{"cloudphone.file-upload-result", "POST", "/api/cloudphone/upload/file/result"},
    EndpointRoute{"cloudphone.file-download", "POST", "/api/cloudphone/download"},
    EndpointRoute{"cloudphone.file-download-result", "POST", "/api/cloudphone/download/result"},
    EndpointRoute{"cloudphone.set-keybox", "POST", "/api/cloudphone/setKeyBox"},
    EndpointRoute{"cloudphone.install-app", "POST", "/api/cloudphone/app/install"},
    EndpointRoute{"cloudphone.app-list", "POST", "/api/cloudphone/app/page"},
    EndpointRoute{"cloudphone.app-installed-list", "POST", "/api/cloudphone/app/installedList"},
    EndpointRoute{"cloudphone.app-start", "POST", "/api/cloudphone/app/start"},
    EndpointRoute{"cloudphone.app-restart", "POST", "/api/cloudphone/app/restart"},
    EndpointRoute{"cloudphone.app-stop", "POST", "/api/cloudphone/app/stop"},
    EndpointRoute{"cloudphone.app-uninstall", "POST", "/api/cloudphone/app/uninstall"},
    EndpointRoute{"cloudphone.app-hide-accessibility", "POST", "/api/cloudphone/app/setHideAccessibilityApp"},
    EndpointRoute{"group.list", "POST", "/api/envgroup/page"},
    EndpointRoute{"group.edit", "POST", "/api/envgroup/edit"},
    EndpointRoute{"group.create", "POST", "/api/envgroup/create"},
    EndpointRoute{"group.delete", "POST", "/api/envgroup/delete"},
    EndpointRoute{"tag.list", "GET", "/api/envtag/all"},
    EndpointRoute{"tag.edit", "POST", "/api/envtag/edit"},
    EndpointRoute{"tag.create", "POST", "/api/envtag/create"},
    EndpointRoute{"tag.delete", "POST", "/api/envtag/delete"},
    EndpointRoute{"proxy.list", "POST", "/api/proxyInfo/page"},
    EndpointRoute{"proxy.create", "POST", "/api/proxyInfo/add"},
    EndpointRoute{"proxy.edit", "POST", "/api/proxyInfo/update"},
    EndpointRoute{"proxy.delete", "POST", "/api/proxyInfo/delete"},
    EndpointRoute{"schedule.template-market", "POST", "/api/cloudphone/rpa/template/market/page"},
    EndpointRoute{"schedule.template-personal", "POST", "/api/cloudphone/rpa/template/personal/page"},
    EndpointRoute{"schedule.list", "POST", "/api/cloudphone/rpa/task/page"},
    EndpointRoute{"schedule.create-once-task", "POST", "/api/cloudphone/rpa/onceTask/save"},
    EndpointRoute{"schedule.cancel", "POST", "/api/cloudphone/rpa/task/cancel"},
    EndpointRoute{"schedule.subtask-list", "POST", "/api/cloudphone/rpa/subTask/page"},
    EndpointRoute{"schedule.subtask-detail", "POST", "/api/cloudphone/rpa/subTask/detail/"},
    EndpointRoute{"schedule.subtask-cancel", "POST", "/api/cloudphone/rpa/subTask/cancel/"},
};

}  // namespace

std::span<const EndpointRoute> endpoint_routes() { return kRoutes; }

std::optional<EndpointRoute> lookup_route(std::string_view key) {
  for (const EndpointRoute& route : kRoutes) {
    if (route.key == key) return route;
  }
  return std::nullopt;
}

}  // namespace qv
