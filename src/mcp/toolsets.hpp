#pragma once
// Which command groups a server lists when its configuration names none. Some clients hand a
// model only the first 40 tools of a list, so the default is the browser-environment toolset
// (status, env, group, tag, proxy: 34 tools, 40 with the destroying ones); the cloud phone and
// schedule tools are one `--groups` away, and `--groups all` lists every group.
#include <array>
#include <string_view>

#include "mcp/gating.hpp"

namespace qv::mcp {

inline constexpr std::array<std::string_view, 5> kDefaultGroups = {"status", "env", "group", "tag", "proxy"};

// The word of --groups that stands for every group.
inline constexpr std::string_view kEveryGroup = "all";

// Whether the gating lists the tools of `group`: the groups it names, else (when it names no
// tool either) the default ones; named tools are looked for in every group.
bool selects_group(const Gating& gating, std::string_view group);

}  // namespace qv::mcp
