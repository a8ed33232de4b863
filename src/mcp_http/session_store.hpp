#pragma once
// The sessions of the handshake revisions, by the Mcp-Session-Id minted at `initialize`. A
// session not used for a while expires, and the oldest goes when there are too many: clients
// that never end theirs cannot make the server hold state without bound.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/client_session.hpp"

namespace qv::mcp_http {

inline constexpr std::chrono::minutes kSessionIdleLimit{30};
inline constexpr std::size_t kMaxSessions = 1024;

class SessionStore {
 public:
  using Clock = std::chrono::steady_clock;

  SessionStore(std::chrono::milliseconds idle_limit = kSessionIdleLimit, std::size_t max_sessions = kMaxSessions)
      : idle_limit_(idle_limit), max_sessions_(max_sessions) {}

  struct Opened {
    std::string id;
    mcp::ClientSessionPtr session;
    std::vector<mcp::ClientSessionPtr> ended;  // expired or pushed out to make room: to be ended
  };
  // A new session under a fresh random id; nothing when the random source gave none.
  std::optional<Opened> open(Clock::time_point now);
  // The session with this id, marked as used; null when there is none (never was, ended, expired).
  mcp::ClientSessionPtr find(std::string_view id, Clock::time_point now);
  // Takes the session out; null when there is none.
  mcp::ClientSessionPtr close(std::string_view id);
  std::vector<mcp::ClientSessionPtr> take_all();

 private:
  struct Entry {
    mcp::ClientSessionPtr session;
    Clock::time_point used;
  };
  std::chrono::milliseconds idle_limit_;
  std::size_t max_sessions_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> sessions_;
};

}  // namespace qv::mcp_http
