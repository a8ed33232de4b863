#include "mcp/request_state.hpp"

#include <unistd.h>
#if defined(__APPLE__)
#include <sys/random.h>  // getentropy
#endif

#include <cstdint>
#include <optional>

#include "cli/flag_value.hpp"
#include "common/escape.hpp"
#include "common/sha256.hpp"

namespace qv::mcp {

namespace {

constexpr std::string_view kPrefix = "v1.";
constexpr std::size_t kMacHexDigits = 64;
// Milliseconds since the epoch have 13 digits until the year 2286; more is not a time we made.
constexpr std::size_t kMaxTimeDigits = 15;

std::int64_t ms_since_epoch(RequestStateSeal::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Equal texts, in time that does not depend on where they first differ.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ = static_cast<unsigned char>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

}  // namespace

std::string RequestStateSeal::mac_hex(std::string_view lapses_at, std::string_view tool, const Json* arguments) const {
  // Line feeds part the fields: a tool name has none, and the arguments are last. Absent
  // arguments and an empty object are different calls, so they hash differently ("" vs "{}").
  std::string message = "qv-mcp confirmation\n";
  message.append(lapses_at).append("\n").append(tool).append("\n");
  if (arguments != nullptr) message += write_json(*arguments);  // keys in byte order: one text per value
  std::string out;
  for (const unsigned char byte : hmac_sha256(key_, message)) append_hex_byte(out, byte);
  return out;
}

std::string RequestStateSeal::seal(std::string_view tool, const Json* arguments, Clock::time_point now) const {
  const std::string lapses_at = std::to_string(ms_since_epoch(now + kStateLifetime));
  return std::string(kPrefix) + lapses_at + "." + mac_hex(lapses_at, tool, arguments);
}

RequestStateSeal::Check RequestStateSeal::check(std::string_view state, std::string_view tool, const Json* arguments,
                                                Clock::time_point now) const {
  if (key_.empty() || !state.starts_with(kPrefix)) return Check::forged;
  state.remove_prefix(kPrefix.size());
  const std::size_t dot = state.find('.');
  if (dot == std::string_view::npos) return Check::forged;
  const std::string_view lapses_at = state.substr(0, dot);
  const std::string_view mac = state.substr(dot + 1);
  const std::optional<std::uint64_t> lapses =
      lapses_at.size() <= kMaxTimeDigits ? parse_unsigned(lapses_at, UINT64_MAX) : std::nullopt;
  if (!lapses || mac.size() != kMacHexDigits) return Check::forged;
  if (!same_text(mac, mac_hex(lapses_at, tool, arguments))) return Check::forged;
  return static_cast<std::int64_t>(*lapses) <= ms_since_epoch(now) ? Check::lapsed : Check::valid;
}

std::string fresh_seal_key() {
  std::string key(32, '\0');
  // One call gives up to 256 bytes, from the same source as getrandom where that exists.
  if (::getentropy(key.data(), key.size()) != 0) return {};
  return key;
}

}  // namespace qv::mcp
