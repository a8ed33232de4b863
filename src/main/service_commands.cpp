// `status` and `login`: commands by themselves, with fixed routes.
#include <array>

#include "main/command_groups.hpp"
#include "main/command_payload.hpp"

namespace qv {

namespace {

// `--api-key` here is the global option under login's own help text: one value is at once
// the body's apiKey and the bearer key.
constexpr std::array kLoginFlags = {
    FlagSpec{.name = "api-id", .placeholder = "API_ID", .help = "API ID", .json_key = "apiId"},
    FlagSpec{.name = "api-key", .placeholder = "API_KEY", .help = "API Key", .json_key = "apiKey",
             .secret = true},
};

// No builder: status sends no body and never reads --json-data.
constexpr CommandSpec kStatus{.name = "status", .variant = "Status",
                              .about = "Check Quorvanta service status"};

constexpr CommandSpec kLogin{.name = "login", .variant = "Login",
                             .about = "Authenticate with API credentials", .flags = kLoginFlags,
                             .build = build_login_payload};

}  // namespace

const CommandSpec& status_command() { return kStatus; }
const CommandSpec& login_command() { return kLogin; }

}  // namespace qv
