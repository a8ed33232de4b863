#pragma once
// The state a stateless question hands the client to carry into its retry: when it lapses and a
// keyed hash over that time, the tool's name and the call's arguments. Nothing is kept on the
// server between the two rounds; a retry whose arguments differ from the question's, or whose
// state was altered or made by another process, does not verify, so one person's yes cannot be
// spent on other ids.
#include <chrono>
#include <string>
#include <string_view>

#include "common/json_text.hpp"

namespace qv::mcp {

// How long a person has between the question and the retry.
inline constexpr std::chrono::milliseconds kStateLifetime = std::chrono::minutes(10);

class RequestStateSeal {
 public:
  using Clock = std::chrono::system_clock;

  // `key`: secret bytes made when the server starts, never shown.
  explicit RequestStateSeal(std::string key) : key_(std::move(key)) {}

  // "v1.<lapses at, ms since the epoch>.<64 hex digits>". `arguments` null: the call had none.
  std::string seal(std::string_view tool, const Json* arguments, Clock::time_point now) const;

  enum class Check { valid, lapsed, forged };
  // Forged when the text is not one this key made for this tool and these arguments; lapsed
  // when it was, but its time is past.
  Check check(std::string_view state, std::string_view tool, const Json* arguments, Clock::time_point now) const;

 private:
  std::string mac_hex(std::string_view lapses_at, std::string_view tool, const Json* arguments) const;

  std::string key_;
};

// 32 bytes from the system's random source, for a seal made at start. Empty when the source
// cannot give them.
std::string fresh_seal_key();

}  // namespace qv::mcp
