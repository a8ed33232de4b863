#include "engine/shared_port_lookup.hpp"

#include <utility>

namespace qv {

SharedPortLookup::Answer SharedPortLookup::ask(const std::function<PortDiscovery()>& look_up,
                                               std::chrono::milliseconds wait_limit) {
  std::unique_lock lock(mutex_);
  if (port_) {
    Answer answer{.known = true};
    answer.found.port = port_;
    return answer;
  }
  if (const std::shared_ptr<Flight> other = flight_) {
    if (landed_.wait_for(lock, wait_limit, [&] { return other->landed; })) {
      return Answer{.found = other->found, .shared = true};
    }
  }
  auto mine = std::make_shared<Flight>();
  flight_ = mine;
  lock.unlock();
  // Whatever happens to the look-up, those waiting on it are let go.
  struct Landing {
    SharedPortLookup& owner;
    const std::shared_ptr<Flight>& flight;
    ~Landing() {
      {
        const std::lock_guard guard(owner.mutex_);
        flight->landed = true;
        if (flight->found.port) owner.port_ = flight->found.port;
        if (owner.flight_ == flight) owner.flight_.reset();
      }
      owner.landed_.notify_all();
    }
  };
  {
    const Landing landing{*this, mine};
    mine->found = look_up();
  }
  return Answer{.found = mine->found};
}

void SharedPortLookup::forget(std::uint16_t port) {
  const std::lock_guard lock(mutex_);
  if (port_ == port) port_.reset();
}

}  // namespace qv
