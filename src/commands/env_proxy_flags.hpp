#pragma once
// The proxy flag set that `env create-quick` and `env set-proxy` take over whole, and the
// `proxy` object it becomes. (The `proxy` group's own commands have flags of their own.)
#include <array>
#include <optional>

#include "cli/command_table.hpp"

namespace qv {

// In help order. The key of each is the member of the proxy object. ByRule: never in the flag
// object; build_proxy_object turns the values into `proxy`. --proxy-provider is text here ("0"
// stays a string), and --proxy-port takes 0 as well, whatever its help says.
inline constexpr std::array kProxyPayloadFlags = {
    FlagSpec{.name = "proxy-id",
             .kind = FlagKind::U64,
             .is = ValueIs::identifier,
             .help = "Existing proxy ID to bind",
             .written = Written::ByRule},
    FlagSpec{.name = "proxy-ip",
             .help = "Proxy IP (required for most providers when not binding by proxyId)",
             .written = Written::ByRule},
    FlagSpec{.name = "proxy-port",
             .kind = FlagKind::U16,
             .is = ValueIs::port,
             .help = "Proxy port (1-65535)",
             .written = Written::ByRule},
    FlagSpec{
        .name = "proxy-type", .kind = FlagKind::U8, .help = "Proxy type. 0=http, 1=https", .written = Written::ByRule},
    FlagSpec{.name = "proxy-provider",
             .help = "Proxy provider. 0=http, 1=https, 2=socks5, 3=ssh, 4=Oxylabs, 5=Proxys.io, 7=Luminati, "
                     "8=Lumauto, 9=Oxylabsauto, 10=Trojan, 11=Shadowsocks, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, "
                     "16=PiaProxy, 17=922S5, 18=360Proxy",
             .written = Written::ByRule},
    FlagSpec{.name = "proxy-name", .help = "Proxy display name", .written = Written::ByRule},
    FlagSpec{.name = "username", .help = "Proxy auth username", .written = Written::ByRule},
    FlagSpec{.name = "password", .help = "Proxy auth password", .written = Written::ByRule, .secret = true},
    FlagSpec{.name = "refresh-url", .help = "Dynamic proxy refresh URL", .written = Written::ByRule},
    FlagSpec{.name = "country", .help = "Country / region code", .written = Written::ByRule},
    FlagSpec{.name = "state", .help = "State / province", .written = Written::ByRule},
    FlagSpec{.name = "city", .help = "City", .written = Written::ByRule},
    FlagSpec{.name = "encryption-type",
             .kind = FlagKind::U8,
             .help = "Encryption type for Shadowsocks provider. 1=aes-128-gcm, 2=aes-192-gcm, 3=aes-256-gcm, "
                     "4=aes-128-cfb, 5=aes-192-cfb, 6=aes-256-cfb, 7=aes-128-ctr, 8=aes-192-ctr, 9=aes-256-ctr, "
                     "10=rc4-md5, 11=chacha20-ietf, 12=xchacha20, 13=chacha20-ietf-poly1305, "
                     "14=xchacha20-ietf-poly1305",
             .written = Written::ByRule},
    FlagSpec{.name = "ip-monitor",
             .placeholder = kBoolWords,
             .kind = FlagKind::Bool,
             .help = "Enable IP change monitoring: true=on, false=off",
             .written = Written::ByRule},
    FlagSpec{.name = "ip-change-action",
             .kind = FlagKind::U8,
             .help = "IP change action. 0=block access, 1=warn",
             .written = Written::ByRule},
};

// What the `proxy` member these flags make is, for a tool argument's description.
inline constexpr std::string_view kProxyObjectMeaning =
    "The proxy to use: a saved one by proxyId, or a new one by its address, port and provider";

// One member per proxy flag the command was given, in the set's order, with the value the
// flag's kind parsed (numbers, strings, the boolean). Nothing when no proxy flag was given.
[[nodiscard]] std::optional<Json> build_proxy_object(const CommandSpec& command, const FlagValues& flags);

// Post-assembly rule: merges the proxy object under `proxy` member by member, so flags win
// over a `proxy` object from --json-data and its other members stay. No proxy flag: no change.
[[nodiscard]] std::optional<BuildFailure> merge_proxy_flags(const BuildContext& ctx, Json& body);

}  // namespace qv
