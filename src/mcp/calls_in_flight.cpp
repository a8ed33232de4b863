/*
 * Tracks calls by key under one mutex, in the order add, start_running, finish. A cancellation may
 * arrive at any point between: it marks the entry, and fires the signal if one is already
 * attached.
 */
#include "mcp/calls_in_flight.hpp"

namespace qv::mcp {

void CallsInFlight::add(const std::string& key) {
  const std::lock_guard lock(mutex_);
  calls_[key] = CallState{};
}

bool CallsInFlight::start_running(const std::string& key, StopSignal* stop) {
  const std::lock_guard lock(mutex_);
  const auto it = calls_.find(key);
  if (it == calls_.end()) return true;
  if (it->second.cancelled) {
    calls_.erase(it);
    // The entry is already erased, so a later finish() would return false.
    return false;
  }
  it->second.stop = stop;
  return true;
}

bool CallsInFlight::finish(const std::string& key) {
  const std::lock_guard lock(mutex_);
  const auto it = calls_.find(key);
  if (it == calls_.end()) return false;
  const bool cancelled = it->second.cancelled;
  calls_.erase(it);
  return cancelled;
}

void CallsInFlight::mark_cancelled(CallState& call) {
  call.cancelled = true;
  // Callers hold mutex_, so finish() cannot complete, nor the job drop its signal, while it fires.
  if (call.stop != nullptr) call.stop->fire();
}

void CallsInFlight::cancel(const std::string& key) {
  const std::lock_guard lock(mutex_);
  if (const auto it = calls_.find(key); it != calls_.end()) mark_cancelled(it->second);
}

void CallsInFlight::cancel_all() {
  const std::lock_guard lock(mutex_);
  for (auto& [key, call] : calls_) mark_cancelled(call);
}

}  // namespace qv::mcp
