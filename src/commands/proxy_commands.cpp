// `proxy`: the proxies the desktop application stores. The subcommands in help order, each one
// table entry. Every body carries `action` (the command name in UpperCamel), and many keys are
// written as null when their flag is absent, so they replace the same key from --json-data.
#include <array>
#include <string_view>

#include "cli/command_table.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::proxy {

namespace {

using enum FlagKind;
using enum Written;

constexpr std::string_view kProviderHelp =
    "Proxy provider. 0=http, 1=https, 2=socks5, 3=ssh, 4=Oxylabs, 5=Proxys.io, 6=GeoSurf, 7=Luminati, "
    "8=Lumauto, 9=Oxylabsauto, 10=Trojan, 11=Shadowsocks, 12=vmess, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, "
    "16=PiaProxy, 17=922S5";

constexpr std::array kListFlags = {
    FlagSpec{.name = "page-no", .kind = U64, .is = ValueIs::page, .meaning = "Page number, from 1 (default 1)"},
    FlagSpec{.name = "page-size", .kind = U64, .is = ValueIs::page, .meaning = "Proxies per page (default 20)"},
    FlagSpec{.name = "is-cloud-phone-proxy",
             .placeholder = kBoolWords,
             .kind = Bool,
             .is = ValueIs::filter,
             .help = "Whether the proxy is for cloud phone usage: true=cloud-phone only, false=all proxies",
             .written = Always},
    FlagSpec{.name = "proxy-category-type",
             .kind = U8,
             .is = ValueIs::filter,
             .help = "Proxy category type. 1=cloud platform, 2=self-owned IP",
             .written = Always},
    FlagSpec{.name = "proxy-ip",
             .is = ValueIs::filter,
             .written = Always,
             .meaning = "Only proxies of this host or IP address"},
    FlagSpec{.name = "proxy-name", .is = ValueIs::filter, .written = Always, .meaning = "Only proxies of this name"},
    FlagSpec{.name = "proxy-providers",
             .kind = U8List,
             .is = ValueIs::filter,
             .help = "Proxy provider filter; repeat the flag for multiple values. 0=http, 1=https, 2=socks5, 3=ssh, "
                     "4=Oxylabs, 5=Proxys.io, 6=GeoSurf, 7=Luminati, 8=Lumauto, 9=Oxylabsauto, 10=Trojan, "
                     "11=Shadowsocks, 12=vmess, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, 16=PiaProxy, 17=922S5",
             .meaning = "Only proxies of these providers. 0=http, 1=https, 2=socks5, 3=ssh, 4=Oxylabs, 5=Proxys.io, "
                        "6=GeoSurf, 7=Luminati, 8=Lumauto, 9=Oxylabsauto, 10=Trojan, 11=Shadowsocks, 12=vmess, "
                        "13=ABCPROXY, 14=LunaProxy, 15=IPHTML, 16=PiaProxy, 17=922S5"},
    FlagSpec{.name = "proxy-status",
             .kind = U8,
             .is = ValueIs::filter,
             .help = "Proxy assignment status. 0=normal, 1=unassigned, 2=upgrading, 3=expired, 4=expiring-soon",
             .written = Always},
    FlagSpec{.name = "proxy-check-status",
             .kind = U8,
             .is = ValueIs::filter,
             .help = "Proxy health check status. 0=pending, 1=success, 2=failed, 3=unknown-error",
             .written = Always},
    FlagSpec{.name = "proxy-types",
             .kind = U8List,
             .is = ValueIs::filter,
             .help = "Proxy protocol filter; repeat the flag for multiple values. 0=http, 1=https, 2=socks5, 3=ssh",
             .meaning = "Only proxies of these protocols. 0=http, 1=https, 2=socks5, 3=ssh"},
};
// Proxy lists page by 20, not 10.
constexpr std::array kListRules = {default_number_rule("pageNo", 1), default_number_rule("pageSize", 20)};

// The proxy record of `create`, shared whole by `edit`. Here the provider is a number and the
// port takes the whole 64-bit range.
constexpr std::array kProxyFlags = {
    FlagSpec{.name = "proxy-ip", .meaning = "Host or IP address of the proxy"},
    FlagSpec{.name = "proxy-port", .kind = U64, .is = ValueIs::port, .meaning = "Port of the proxy"},
    FlagSpec{.name = "proxy-provider", .kind = U8, .help = kProviderHelp},
    FlagSpec{.name = "proxy-name", .written = Always, .meaning = "Display name of the proxy"},
    FlagSpec{.name = "proxy-type",
             .kind = U8,
             .help = "Proxy protocol type. 0=http, 1=https, 2=socks5, 3=ssh",
             .written = Always},
    FlagSpec{.name = "username", .written = Always, .meaning = "User name for the proxy's authentication"},
    FlagSpec{
        .name = "password", .written = Always, .secret = true, .meaning = "Password for the proxy's authentication"},
    FlagSpec{.name = "city", .written = Always, .meaning = "City of the proxy's IP"},
    FlagSpec{.name = "country", .written = Always, .meaning = "Country or region code of the proxy's IP"},
    FlagSpec{.name = "state", .written = Always, .meaning = "State or province of the proxy's IP"},
    FlagSpec{.name = "encryption-type", .kind = U8, .help = "Encryption type. 1-14", .written = Always},
    FlagSpec{
        .name = "ip-change-action", .kind = U8, .help = "Action when IP changes. 0=block, 1=warn", .written = Always},
    FlagSpec{.name = "ip-monitor",
             .placeholder = kBoolWords,
             .kind = Bool,
             .help = "Enable IP change monitoring: true=on, false=off",
             .written = Always},
    FlagSpec{.name = "refresh-url", .written = Always, .meaning = "URL that makes a dynamic proxy change its IP"},
};
constexpr auto kEditFlags = joined(
    std::array{FlagSpec{.name = "id", .kind = U64, .is = ValueIs::identifier, .meaning = "Proxy ID"}}, kProxyFlags);

constexpr std::array kCreateRules = {require_present_rule("proxyIp"), require_present_rule("proxyPort"),
                                     require_present_rule("proxyProvider")};
constexpr std::array kEditRules = {require_present_rule("id"), require_present_rule("proxyIp"),
                                   require_present_rule("proxyPort"), require_present_rule("proxyProvider")};

// `--ids/-i`: repeated, never split at commas.
constexpr std::array kDeleteFlags = {FlagSpec{.name = "ids",
                                              .short_name = 'i',
                                              .kind = U64List,
                                              .is = ValueIs::identifier,
                                              .meaning = "IDs of the proxies to delete"}};
constexpr std::array kDeleteRules = {require_non_empty_array_rule("ids")};

constexpr std::array kCommands = {
    CommandSpec{.name = "list",
                .about = "List proxies",
                .path = "/api/proxyInfo/page",
                .flags = kListFlags,
                .rules = kListRules,
                .fixed_action = true,
                .tool = {.title = "List saved proxies",
                         .summary = "List saved proxies, a page at a time, optionally filtered",
                         .effect = Effect::Reads}},
    CommandSpec{.name = "create",
                .about = "Add proxy",
                .path = "/api/proxyInfo/add",
                .flags = kProxyFlags,
                .rules = kCreateRules,
                .fixed_action = true,
                .tool = {.title = "Save a proxy", .summary = "Save a new proxy", .effect = Effect::Changes}},
    CommandSpec{
        .name = "edit",
        .about = "Modify proxy",
        .path = "/api/proxyInfo/update",
        .flags = kEditFlags,
        .rules = kEditRules,
        .fixed_action = true,
        .tool = {.title = "Change a saved proxy", .summary = "Change a saved proxy", .effect = Effect::Changes}},
    // Listed in help without a description.
    CommandSpec{
        .name = "delete",
        .path = "/api/proxyInfo/delete",
        .flags = kDeleteFlags,
        .rules = kDeleteRules,
        .fixed_action = true,
        .tool = {.title = "Delete saved proxies", .summary = "Delete saved proxies", .effect = Effect::Destroys}},
};

}  // namespace

// The GET routes of this group send no body.
constinit const CommandSpec kGroup{
    .name = "proxy", .about = "Proxy management", .subcommands = kCommands, .get_drops_body = true};

}  // namespace qv::proxy
