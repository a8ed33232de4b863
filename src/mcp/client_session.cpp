/*
 * Derives a handshake from the initialize params and keeps it behind a mutex, so a reader never
 * sees one half replaced.
 */
#include "mcp/client_session.hpp"

#include <utility>

#include "mcp/revisions.hpp"

namespace qv::mcp {

ClientHandshake handshake_of(const Json& initialize_params) {
  ClientHandshake handshake;
  const auto caps = initialize_params.find("capabilities");
  handshake.capabilities = caps == initialize_params.end() ? Json(nullptr) : *caps;
  const auto requested = initialize_params.find("protocolVersion");
  // An absent version is passed on as null, leaving negotiate_legacy_version to choose the
  // revision in that case too.
  handshake.revision = negotiate_legacy_version(requested == initialize_params.end() ? Json() : *requested);
  // Elicitation's `mode` member came with the newest handshake revision; older ones have only the form.
  handshake.elicitation_has_mode = handshake.revision == kLegacyVersions.front();
  return handshake;
}

ClientHandshake ClientSession::handshake() const {
  const std::lock_guard lock(mutex_);
  return handshake_;
}

void ClientSession::remember(ClientHandshake handshake) {
  const std::lock_guard lock(mutex_);
  handshake_ = std::move(handshake);
}

}  // namespace qv::mcp
