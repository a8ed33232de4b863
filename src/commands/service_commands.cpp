// `status` and `login`: commands by themselves, with fixed routes.
#include <array>

#include "cli/command_table.hpp"
#include "commands/top_level_commands.hpp"

namespace qv::service {

namespace {

// `--api-key` here is the global option under login's own help text: one value is at once
// the body's apiKey and the bearer key.
constexpr std::array kLoginFlags = {
    FlagSpec{.name = "api-id", .help = "API ID"},
    FlagSpec{.name = "api-key", .help = "API Key", .secret = true},
};

}  // namespace

// status sends no body and never reads --json-data.
constinit const CommandSpec kStatus{
    .name = "status",
    .about = "Check Quorvanta service status",
    .path = "/status",
    .no_body = true,
    .tool = {.title = "Application status",
             .summary = "Check whether the desktop application's local service is running",
             .effect = Effect::Reads,
             .always_loaded = true}};
constinit const CommandSpec kLogin{.name = "login",
                                   .about = "Authenticate with API credentials",
                                   .path = "/api/user/login",
                                   .flags = kLoginFlags,
                                   .tool = {.effect = Effect::Changes}};

}  // namespace qv::service
