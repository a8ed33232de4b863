#pragma once
// The port a session found, and the look-up that finds it: one at a time, its answer shared.
// Operations that need the port while a look-up is under way wait for that one and take its
// answer, a failure included, rather than each asking in turn after it: a socket that never
// answers then costs every waiting operation one limit together, not one limit each.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "net/port_discovery.hpp"

namespace qv {

class SharedPortLookup {
 public:
  struct Answer {
    PortDiscovery found;
    bool known = false;   // the port found earlier; nothing was asked
    bool shared = false;  // another operation's look-up, waited for
  };

  // The port found earlier if there is one; else the answer of the look-up under way; else the
  // answer of `look_up`, run here (outside the lock) and handed to whoever waited meanwhile.
  // A look-up that gives no port is not kept: the next call looks again. A wait for another's
  // look-up ends after `wait_limit` at the latest, and this call then looks itself.
  Answer ask(const std::function<PortDiscovery()>& look_up, std::chrono::milliseconds wait_limit);

  // Forgets `port` if it is the one kept (the application restarted on another).
  void forget(std::uint16_t port);

 private:
  struct Flight {
    bool landed = false;
    PortDiscovery found;
  };

  std::mutex mutex_;
  std::condition_variable landed_;
  std::optional<std::uint16_t> port_;
  std::shared_ptr<Flight> flight_;  // the look-up under way, if any
};

}  // namespace qv
