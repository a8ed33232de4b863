/*
 * Keeps client sessions in a map behind a mutex, each with the time of its last use. Expiry has no
 * timer: open sweeps out idle entries, while find merely refuses them. Sessions taken out are
 * handed back to the caller, who ends them after the lock is released.
 */
#include "mcp_http/session_store.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "mcp_http/random_text.hpp"

namespace qv::mcp_http {

namespace {

// 128 bits: no client guesses another's session.
constexpr std::size_t kSessionIdBytes = 16;

}  // namespace

std::optional<SessionStore::Opened> SessionStore::open(Clock::time_point now) {
  std::optional<std::string> id = random_hex(kSessionIdBytes);
  if (!id) return std::nullopt;
  Opened opened{*id, std::make_shared<mcp::ClientSession>(), {}};
  const std::lock_guard lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (now - it->second.used > idle_limit_) {
      opened.ended.push_back(std::move(it->second.session));
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  // The sweep came first, so a live session is pushed out only when expired ones left no room.
  // With the limit at 1024, the least recently used goes and the new one brings the count back to
  // 1024.
  if (sessions_.size() >= max_sessions_) {
    const auto oldest = std::min_element(sessions_.begin(), sessions_.end(),
                                         [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    opened.ended.push_back(std::move(oldest->second.session));
    sessions_.erase(oldest);
  }
  sessions_.emplace(opened.id, Entry{opened.session, now});
  return opened;
}

mcp::ClientSessionPtr SessionStore::find(std::string_view id, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(id);
  // An expired entry stays in the map, its time not renewed, so that a later open can return it
  // for ending.
  if (it == sessions_.end() || now - it->second.used > idle_limit_) return nullptr;
  it->second.used = now;
  return it->second.session;
}

mcp::ClientSessionPtr SessionStore::close(std::string_view id) {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  mcp::ClientSessionPtr session = std::move(it->second.session);
  sessions_.erase(it);
  return session;
}

std::vector<mcp::ClientSessionPtr> SessionStore::take_all() {
  const std::lock_guard lock(mutex_);
  std::vector<mcp::ClientSessionPtr> all;
  for (auto& [id, entry] : sessions_) all.push_back(std::move(entry.session));
  sessions_.clear();
  return all;
}

}  // namespace qv::mcp_http
