#pragma once
// What the server knows of one client: over stdio one per process; over HTTP one per session of
// the handshake revisions, or one per request of the stateless revision. Held by shared_ptr:
// the calls in flight keep it alive until their replies are out.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "common/json_text.hpp"
#include "mcp/calls_in_flight.hpp"
#include "mcp/elicitation.hpp"

namespace qv::mcp {

// What `initialize` settled.
struct ClientHandshake {
  std::string revision;               // the version agreed on; empty before `initialize`
  Json capabilities;                  // the client's: what it can show; null before `initialize`
  bool elicitation_has_mode = false;  // its revision has elicitation's `mode` member
};

// The handshake an `initialize` with these params settles on.
ClientHandshake handshake_of(const Json& initialize_params);

class ClientSession {
 public:
  explicit ClientSession(std::chrono::milliseconds question_lifetime = kQuestionLifetime)
      : questions(question_lifetime) {}
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // A copy: a client's messages may be handled on several threads at once.
  ClientHandshake handshake() const;
  void remember(ClientHandshake handshake);

  CallsInFlight calls;
  // Destroyed before the calls: a question still waiting then ends unrun, its reply sent.
  PendingQuestions questions;

 private:
  mutable std::mutex mutex_;
  ClientHandshake handshake_;
};

using ClientSessionPtr = std::shared_ptr<ClientSession>;

}  // namespace qv::mcp
