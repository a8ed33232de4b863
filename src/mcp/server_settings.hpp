#pragma once
// What every transport serves with, as the server's command line set it: which tools, the global
// options every call takes, the result limit. From them, at start: the key every result masks
// and the secret that seals the stateless revision's confirmation questions.
#include <cstddef>
#include <optional>
#include <string>

#include "cli/parser.hpp"
#include "engine/world.hpp"
#include "mcp/gating.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/tool_call.hpp"

namespace qv::mcp {

struct ServerSettings {
  Gating gating;
  GivenOptions given;  // --port, --api-key and --timeout, by index into global_options()
  std::size_t max_result_chars = kDefaultMaxResultChars;  // --max-result-chars
};

// The limit, and the key every call sends (--api-key, else QV_API_KEY through the world), masked
// wherever a result would show it.
ResultRules result_rules(const ServerSettings& settings, const World& world);

// The seal's secret: empty when no call asks for confirmation; nothing when the system's random
// source gave none (the server cannot start then).
std::optional<std::string> seal_key_for(const ServerSettings& settings);

// The tool list as tools/list serves it: the admitted tools, with the result limit announced.
Json served_tool_list(const ServerSettings& settings);

}  // namespace qv::mcp
