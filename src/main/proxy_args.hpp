#pragma once
// The proxy flag set that `env create-quick` and `env set-proxy` take over whole, and the
// `proxy` object it becomes. (The `proxy` group's own commands have flags of their own.)
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "main/command_table.hpp"

namespace qv {

namespace proxy_args_detail {

constexpr FlagSpec proxy_flag(std::string_view name, std::string_view placeholder, FlagKind kind,
                              std::string_view help, std::string_view member) {
  // ByRule: never in the flag object; build_proxy_object turns the values into `proxy`.
  return {.name = name, .placeholder = placeholder, .kind = kind, .help = help, .json_key = member,
          .written = Written::ByRule};
}

}  // namespace proxy_args_detail

// In help order. json_key is the member of the proxy object. --proxy-provider is text here
// ("0" stays a string), and --proxy-port takes 0 as well, whatever its help says.
inline constexpr std::array kProxyPayloadFlags = {
    proxy_args_detail::proxy_flag("proxy-id", "PROXY_ID", FlagKind::U64, "Existing proxy ID to bind", "proxyId"),
    proxy_args_detail::proxy_flag("proxy-ip", "PROXY_IP", FlagKind::Text,
                                  "Proxy IP (required for most providers when not binding by proxyId)", "proxyIp"),
    proxy_args_detail::proxy_flag("proxy-port", "PROXY_PORT", FlagKind::U16, "Proxy port (1-65535)", "proxyPort"),
    proxy_args_detail::proxy_flag("proxy-type", "PROXY_TYPE", FlagKind::U8, "Proxy type. 0=http, 1=https",
                                  "proxyType"),
    proxy_args_detail::proxy_flag(
        "proxy-provider", "PROXY_PROVIDER", FlagKind::Text,
        "Proxy provider. 0=http, 1=https, 2=socks5, 3=ssh, 4=Oxylabs, 5=Proxys.io, 7=Luminati, 8=Lumauto, "
        "9=Oxylabsauto, 10=Trojan, 11=Shadowsocks, 13=ABCPROXY, 14=LunaProxy, 15=IPHTML, 16=PiaProxy, "
        "17=922S5, 18=360Proxy",
        "proxyProvider"),
    proxy_args_detail::proxy_flag("proxy-name", "PROXY_NAME", FlagKind::Text, "Proxy display name", "proxyName"),
    proxy_args_detail::proxy_flag("username", "USERNAME", FlagKind::Text, "Proxy auth username", "username"),
    secret(proxy_args_detail::proxy_flag("password", "PASSWORD", FlagKind::Text, "Proxy auth password", "password")),
    proxy_args_detail::proxy_flag("refresh-url", "REFRESH_URL", FlagKind::Text, "Dynamic proxy refresh URL",
                                  "refreshUrl"),
    proxy_args_detail::proxy_flag("country", "COUNTRY", FlagKind::Text, "Country / region code", "country"),
    proxy_args_detail::proxy_flag("state", "STATE", FlagKind::Text, "State / province", "state"),
    proxy_args_detail::proxy_flag("city", "CITY", FlagKind::Text, "City", "city"),
    proxy_args_detail::proxy_flag(
        "encryption-type", "ENCRYPTION_TYPE", FlagKind::U8,
        "Encryption type for Shadowsocks provider. 1=aes-128-gcm, 2=aes-192-gcm, 3=aes-256-gcm, 4=aes-128-cfb, "
        "5=aes-192-cfb, 6=aes-256-cfb, 7=aes-128-ctr, 8=aes-192-ctr, 9=aes-256-ctr, 10=rc4-md5, 11=chacha20-ietf, "
        "12=xchacha20, 13=chacha20-ietf-poly1305, 14=xchacha20-ietf-poly1305",
        "encryptionType"),
    proxy_args_detail::proxy_flag("ip-monitor", "true|false", FlagKind::Bool,
                                  "Enable IP change monitoring: true=on, false=off", "ipMonitor"),
    proxy_args_detail::proxy_flag("ip-change-action", "IP_CHANGE_ACTION", FlagKind::U8,
                                  "IP change action. 0=block access, 1=warn", "ipChangeAction"),
};

// A command's own flags followed by the whole proxy set, for its flag table.
template <std::size_t N>
constexpr std::array<FlagSpec, N + kProxyPayloadFlags.size()> with_proxy_flags(const std::array<FlagSpec, N>& own) {
  std::array<FlagSpec, N + kProxyPayloadFlags.size()> all{};
  std::copy(own.begin(), own.end(), all.begin());
  std::copy(kProxyPayloadFlags.begin(), kProxyPayloadFlags.end(), all.begin() + N);
  return all;
}

// One member per proxy flag the command was given, in the set's order, with the value the
// flag's kind parsed (numbers, strings, the boolean). Nothing when no proxy flag was given.
std::optional<Json> build_proxy_object(const CommandSpec& command, const FlagValues& flags);

// Post-assembly rule: merges the proxy object under `proxy` member by member, so flags win
// over a `proxy` object from --json-data and its other members stay. No proxy flag: no change.
std::optional<Error> merge_proxy_flags(const BuildContext& ctx, Json& body);

}  // namespace qv
