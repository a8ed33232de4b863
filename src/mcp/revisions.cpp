/*
 * Finds the version and capabilities a request carries in `_meta`, matches versions against two
 * constant lists, and builds the parts of replies that depend on the era. Nothing is kept between
 * calls. Each function works from its arguments and constants, and only mark_stateless_result
 * changes what it is given.
 */
#include "mcp/revisions.hpp"

#include <algorithm>

#include "commands/command_tree.hpp"
#include "common/json_text.hpp"

namespace qv::mcp {

std::optional<Json> requested_stateless_version(const Json& params) {
  // On JSON that is not an object find gives end(), so null or array params read as naming no
  // version.
  const auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object()) return std::nullopt;
  const auto version = meta->find(std::string(kMetaProtocolVersion));
  if (version == meta->end()) return std::nullopt;
  return *version;
}

bool is_stateless_version(const Json& version) {
  if (!version.is_string()) return false;
  const auto& text = version.get_ref<const std::string&>();
  return std::find(kStatelessVersions.begin(), kStatelessVersions.end(), text) != kStatelessVersions.end();
}

const Json* client_capabilities(const Json& params) {
  const auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object()) return nullptr;
  const auto capabilities = meta->find(std::string(kMetaClientCapabilities));
  // The pointer leads into `params`, so it must not outlive it.
  return capabilities == meta->end() ? nullptr : &*capabilities;
}

bool carries_client_capabilities(const Json& params) {
  const Json* capabilities = client_capabilities(params);
  return capabilities != nullptr && capabilities->is_object();
}

bool removed_in_stateless(std::string_view method) { return method == "ping"; }

Json stateless_versions() {
  Json versions = Json::array();
  for (const std::string_view v : kStatelessVersions) versions.push_back(std::string(v));
  return versions;
}

std::string negotiate_legacy_version(const Json& requested) {
  if (requested.is_string()) {
    const auto& text = requested.get_ref<const std::string&>();
    if (std::find(kLegacyVersions.begin(), kLegacyVersions.end(), text) != kLegacyVersions.end()) return text;
  }
  // A version that is not a string or not listed lands here: "2026-07-28" is answered with
  // "2025-11-25".
  return std::string(kLegacyVersions.front());
}

Json server_info() { return {{"name", std::string(kServerName)}, {"version", std::string(kVersion)}}; }

Json unsupported_version_data(const Json& requested) {
  // A version of another type is sent back as its JSON text: 5 becomes "5".
  return {{"supported", stateless_versions()},
          {"requested", requested.is_string() ? requested : Json(write_json(requested))}};
}

void mark_stateless_result(Json& result, bool cacheable) {
  if (!result.contains("resultType")) result["resultType"] = "complete";
  // Indexing creates `_meta` when it is absent and keeps the other members already there.
  result["_meta"][std::string(kMetaServerInfo)] = server_info();
  if (cacheable) {
    result["ttlMs"] = kListTtlMs;
    result["cacheScope"] = "private";
  }
}

}  // namespace qv::mcp
