// `proxy`: the proxies the desktop application stores. The subcommands in help order, each one
// table entry. Every body carries `action` (the variant name), and many keys are written as null
// when their flag is absent, so they replace the same key from --json-data.
#include <array>
#include <cstddef>
#include <span>

#include "main/command_groups.hpp"
#include "main/organisation_flags.hpp"

namespace qv {

namespace {

using namespace org;

constexpr std::string_view kProviderHelp =
    "Proxy provider. 0=http, 1=https, 2=socks5, 3=ssh, 4=Oxylabs, 5=Proxys.io, 6=GeoSurf, 7=Luminati, "
    "8=Lumauto, 9=Oxylabsauto, 10=Trojan, 11=Shadowsocks, 12=vmess, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, "
    "16=PiaProxy, 17=922S5";

constexpr std::array kListFlags = {
    u64("page-no", "PAGE_NO", "pageNo"),
    u64("page-size", "PAGE_SIZE", "pageSize"),
    always_written(with_help(boolean("is-cloud-phone-proxy", "isCloudPhoneProxy"),
                     "Whether the proxy is for cloud phone usage: true=cloud-phone only, false=all proxies")),
    always_written(with_help(u8("proxy-category-type", "PROXY_CATEGORY_TYPE", "proxyCategoryType"),
                     "Proxy category type. 1=cloud platform, 2=self-owned IP")),
    always_written(text("proxy-ip", "PROXY_IP", "proxyIp")),
    always_written(text("proxy-name", "PROXY_NAME", "proxyName")),
    with_help(flag("proxy-providers", "PROXY_PROVIDERS", FlagKind::U8List, "proxyProviders"),
              "Proxy provider filter; repeat the flag for multiple values. 0=http, 1=https, 2=socks5, 3=ssh, "
              "4=Oxylabs, 5=Proxys.io, 6=GeoSurf, 7=Luminati, 8=Lumauto, 9=Oxylabsauto, 10=Trojan, "
              "11=Shadowsocks, 12=vmess, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, 16=PiaProxy, 17=922S5"),
    always_written(with_help(u8("proxy-status", "PROXY_STATUS", "proxyStatus"),
                     "Proxy assignment status. 0=normal, 1=unassigned, 2=upgrading, 3=expired, 4=expiring-soon")),
    always_written(with_help(u8("proxy-check-status", "PROXY_CHECK_STATUS", "proxyCheckStatus"),
                     "Proxy health check status. 0=pending, 1=success, 2=failed, 3=unknown-error")),
    with_help(flag("proxy-types", "PROXY_TYPES", FlagKind::U8List, "proxyTypes"),
              "Proxy protocol filter; repeat the flag for multiple values. 0=http, 1=https, 2=socks5, 3=ssh"),
};
// Proxy lists page by 20, not 10.
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 20)};

// The proxy record of `create`, shared whole by `edit`. Here the provider is a number and the
// port takes the whole 64-bit range.
constexpr std::array kProxyFlags = {
    text("proxy-ip", "PROXY_IP", "proxyIp"),
    u64("proxy-port", "PROXY_PORT", "proxyPort"),
    with_help(u8("proxy-provider", "PROXY_PROVIDER", "proxyProvider"), kProviderHelp),
    always_written(text("proxy-name", "PROXY_NAME", "proxyName")),
    always_written(with_help(u8("proxy-type", "PROXY_TYPE", "proxyType"),
                     "Proxy protocol type. 0=http, 1=https, 2=socks5, 3=ssh")),
    always_written(text("username", "USERNAME", "username")),
    always_written(secret(text("password", "PASSWORD", "password"))),
    always_written(text("city", "CITY", "city")),
    always_written(text("country", "COUNTRY", "country")),
    always_written(text("state", "STATE", "state")),
    always_written(with_help(u8("encryption-type", "ENCRYPTION_TYPE", "encryptionType"), "Encryption type. 1-14")),
    always_written(with_help(u8("ip-change-action", "IP_CHANGE_ACTION", "ipChangeAction"),
                     "Action when IP changes. 0=block, 1=warn")),
    always_written(with_help(boolean("ip-monitor", "ipMonitor"), "Enable IP change monitoring: true=on, false=off")),
    always_written(text("refresh-url", "REFRESH_URL", "refreshUrl")),
};

constexpr std::array<FlagSpec, kProxyFlags.size() + 1> edit_flags() {
  std::array<FlagSpec, kProxyFlags.size() + 1> flags{};
  flags[0] = u64("id", "ID", "id");
  for (std::size_t i = 0; i < kProxyFlags.size(); ++i) flags[i + 1] = kProxyFlags[i];
  return flags;
}
constexpr auto kEditFlags = edit_flags();

constexpr std::array kCreateRules = {
    require_present_rule("proxyIp", "proxy create requires `proxyIp`; pass --proxy-ip or include it in --json-data"),
    require_present_rule("proxyPort",
                         "proxy create requires `proxyPort`; pass --proxy-port or include it in --json-data"),
    require_present_rule("proxyProvider",
                         "proxy create requires `proxyProvider`; pass --proxy-provider or include it in --json-data"),
};
constexpr std::array kEditRules = {
    require_present_rule("id", "proxy edit requires `id`; pass --id or include it in --json-data"),
    require_present_rule("proxyIp", "proxy edit requires `proxyIp`; pass --proxy-ip or include it in --json-data"),
    require_present_rule("proxyPort",
                         "proxy edit requires `proxyPort`; pass --proxy-port or include it in --json-data"),
    require_present_rule("proxyProvider",
                         "proxy edit requires `proxyProvider`; pass --proxy-provider or include it in --json-data"),
};

constexpr std::array kDeleteFlags = {kIdsFlag};
constexpr std::array kDeleteRules = {
    require_non_empty_array_rule("ids", "proxy delete requires `ids`; pass --ids/-i or include it in --json-data"),
};

constexpr std::array kProxyCommands = {
    CommandSpec{.name = "list", .variant = "List", .about = "List proxies", .flags = kListFlags,
                .rules = kListRules, .fixed_action = true},
    CommandSpec{.name = "create", .variant = "Create", .about = "Add proxy", .flags = kProxyFlags,
                .rules = kCreateRules, .fixed_action = true},
    CommandSpec{.name = "edit", .variant = "Edit", .about = "Modify proxy", .flags = kEditFlags,
                .rules = kEditRules, .fixed_action = true},
    // Listed in help without a description.
    CommandSpec{.name = "delete", .variant = "Delete", .about = "", .flags = kDeleteFlags,
                .rules = kDeleteRules, .fixed_action = true},
};

}  // namespace

std::span<const CommandSpec> proxy_subcommands() { return kProxyCommands; }

}  // namespace qv
