#include "qv_mcp/options.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "cli/flag_value.hpp"
#include "cli/help.hpp"
#include "commands/command_tree.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/revisions.hpp"

namespace qv::mcp {

namespace {

// The rows in order: the server's own, then those it shares with qv-cli.
enum Row : std::size_t {
  kReadOnly,
  kAllowDestructive,
  kConfirmDestructive,
  kGroups,
  kTools,
  kPrintTools,
  kMaxResultChars,
  kHttp,
  kAllowedHosts,
  kAllowedOrigins,
  kNoToken,
  kFirstShared
};

// A billion characters is far beyond any model's context: the limit is then only the answer's size.
constexpr std::uint64_t kLargestMaxResultChars = 1'000'000'000;

Result<Json> check_max_result_chars(std::string_view text) {
  if (const auto n = parse_unsigned(text, kLargestMaxResultChars); n && *n >= kMinMaxResultChars) return Json(*n);
  return Error{"expected a whole number from " + std::to_string(kMinMaxResultChars) + " to " +
               std::to_string(kLargestMaxResultChars)};
}

// [HOST:]PORT, HOST an address literal (IPv6 in brackets) or localhost: {"host":..., "port":...}.
// A name to look up is refused: what it resolves to could change under a running server.
Result<Json> check_http_endpoint(std::string_view text) {
  const Error refused{
      "expected [HOST:]PORT, PORT from 0 to 65535 and HOST an IP address (IPv6 in brackets), as in "
      "8931, 127.0.0.1:8931 or [::1]:8931"};
  std::string host = "127.0.0.1";
  std::string_view port = text;
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    std::string_view name = text.substr(0, colon);
    port = text.substr(colon + 1);
    const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
    if (bracketed) name = name.substr(1, name.size() - 2);
    unsigned char bytes[sizeof(in6_addr)];
    host = std::string(name);
    if (!bracketed && host == "localhost") {
      host = "127.0.0.1";
    } else if (::inet_pton(bracketed ? AF_INET6 : AF_INET, host.c_str(), bytes) != 1) {
      return refused;
    }
  }
  const std::optional<std::uint64_t> number = parse_unsigned(port, 65535);
  if (!number) return refused;
  return Json{{"host", host}, {"port", *number}};
}

// Gating modes that contradict each other.
constexpr std::array<std::string_view, 2> kReadOnlyExcludes = {"allow-destructive", "confirm-destructive"};
constexpr std::array<std::string_view, 1> kAllowDestructiveExcludes = {"confirm-destructive"};

constexpr std::array kOwnRows = {
    FlagSpec{.name = "read-only",
             .kind = FlagKind::Switch,
             .help = "List only the tools that read",
             .written = Written::Never,
             .option = {.excludes = kReadOnlyExcludes}},
    FlagSpec{.name = "allow-destructive",
             .kind = FlagKind::Switch,
             .help = "Also list the tools that delete, clear or wipe data",
             .written = Written::Never,
             .option = {.excludes = kAllowDestructiveExcludes}},
    FlagSpec{.name = "confirm-destructive",
             .kind = FlagKind::Switch,
             .help = "Also list those tools, and ask the person to confirm each call of one first",
             .written = Written::Never},
    FlagSpec{.name = "groups",
             .placeholder = "LIST",
             .help = "Only the tools of these command groups, comma-separated (env,tag)",
             .written = Written::Never},
    FlagSpec{.name = "tools",
             .placeholder = "LIST",
             .help = "Only these tools, comma-separated (env_start,env_list)",
             .written = Written::Never},
    FlagSpec{.name = "print-tools",
             .kind = FlagKind::Switch,
             .help = "Print the tool list as JSON and exit",
             .written = Written::Never},
    // Hidden: documented in docs/agents.md and the man page, never in help or tips.
    FlagSpec{.name = "max-result-chars",
             .placeholder = "N",
             .kind = FlagKind::Checked,
             .help = "The most characters a tool result carries, text and structured copy together (2000 to "
                     "1000000000, default 100000); a longer answer is cut, with a note",
             .written = Written::Never,
             .check = check_max_result_chars,
             .hidden = true},
    // Hidden too: documented with the HTTP transport in docs/agents.md and the man page.
    FlagSpec{.name = "http",
             .placeholder = "[HOST:]PORT",
             .kind = FlagKind::Checked,
             .help = "Serve Streamable HTTP at http://HOST:PORT/mcp instead of standard input and output (HOST "
                     "127.0.0.1 unless given, [::1] for IPv6; PORT 0 picks a free one); the first line on standard "
                     "error names the address",
             .written = Written::Never,
             .check = check_http_endpoint,
             .hidden = true},
    FlagSpec{.name = "allowed-hosts",
             .placeholder = "LIST",
             .help = "With --http: Host header values accepted besides the loopback names with the port, "
                     "comma-separated (host.docker.internal:8931)",
             .written = Written::Never,
             .hidden = true},
    FlagSpec{.name = "allowed-origins",
             .placeholder = "LIST",
             .help = "With --http: Origin header values accepted besides the loopback pages, comma-separated "
                     "(https://tools.example.org)",
             .written = Written::Never,
             .hidden = true},
    FlagSpec{.name = "no-token",
             .kind = FlagKind::Switch,
             .help = "With --http on a loopback address: ask no bearer token, for clients that cannot send a header",
             .written = Written::Never,
             .hidden = true},
};
static_assert(kOwnRows.size() == kFirstShared);

// The rows that only mean something over HTTP: each refused without --http.
constexpr std::array kHttpOnlyRows = {kAllowedHosts, kAllowedOrigins, kNoToken};

// qv-cli's global options that every call is made with, read by their own rows.
constexpr std::array<std::string_view, 3> kSharedNames = {"port", "api-key", "timeout"};

// Commas separate names; empty pieces are skipped.
std::vector<std::string> split_names(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view piece = list.substr(0, comma);
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

// One line of the help: the forms padded to a column, then the text.
void append_help_line(std::string& out, char short_name, std::string_view name, std::string_view placeholder,
                      std::string_view help) {
  std::string forms = short_name != 0 ? std::string("-") + short_name + ", " : "    ";
  forms += "--" + std::string(name);
  if (!placeholder.empty()) forms += " <" + std::string(placeholder) + ">";
  out += "  " + forms + std::string(forms.size() < 27 ? 27 - forms.size() : 1, ' ') + std::string(help) + "\n";
}

std::string server_help(const CommandSpec& root) {
  std::string out = std::string(root.about) + "\n\nUsage: " + std::string(root.name) + " [OPTIONS]\n\nOptions:\n";
  for (const FlagSpec& row : root.program.options) {
    if (row.hidden) continue;
    append_help_line(out, row.short_name, row.name, row.kind == FlagKind::Switch ? "" : flag_placeholder(row),
                     option_help(row));
  }
  append_help_line(out, 'h', "help", {}, kHelpOptionAbout);
  append_help_line(out, 'V', "version", {}, kVersionOptionAbout);
  return out;
}

constexpr PlainUsage kPlainUsage{.help = server_help};

}  // namespace

const CommandSpec& server_tree() {
  static const auto rows = [] {
    std::array<FlagSpec, kOwnRows.size() + kSharedNames.size()> all{};
    std::copy(kOwnRows.begin(), kOwnRows.end(), all.begin());
    for (std::size_t i = 0; i < kSharedNames.size(); ++i) {
      all[kFirstShared + i] = global_options()[*global_option_named(kSharedNames[i])];
    }
    return all;
  }();
  static const CommandSpec root{
      .name = kServerName,
      .about = "Serves every qv-cli command as a tool for AI agents, over the Model Context Protocol (stdio)",
      .program = {.options = rows, .plain_usage = &kPlainUsage, .version = kVersion},
  };
  return root;
}

std::variant<ServerOptions, Display> parse_server_options(std::span<const std::string_view> args) {
  ParseResult parsed = parse_command_line(args, kServerName, server_tree());
  if (Display* display = std::get_if<Display>(&parsed)) return std::move(*display);
  Invocation& inv = std::get<Invocation>(parsed);
  const GivenOptions& given = inv.options;
  ServerOptions options;
  options.gating.read_only = given[kReadOnly].has_value();
  options.gating.allow_destructive = given[kAllowDestructive].has_value();
  options.gating.confirm_destructive = given[kConfirmDestructive].has_value();
  if (given[kGroups]) options.gating.groups = split_names(given[kGroups]->get_ref<const std::string&>());
  if (given[kTools]) options.gating.tools = split_names(given[kTools]->get_ref<const std::string&>());
  options.print_tools = given[kPrintTools].has_value();
  if (given[kMaxResultChars]) options.max_result_chars = given[kMaxResultChars]->get<std::size_t>();
  options.given.resize(global_options().size());
  for (std::size_t i = 0; i < kSharedNames.size(); ++i) {
    options.given[*global_option_named(kSharedNames[i])] = given[kFirstShared + i];
  }
  options.secret_values = std::move(inv.secret_values);
  if (auto failed = check_gating(options.gating)) return plain_usage_error(failed->message);
  if (given[kHttp]) {
    const Json& endpoint = *given[kHttp];
    HttpListen& http = options.http.emplace();
    http.host = endpoint["host"].get<std::string>();
    http.port = endpoint["port"].get<unsigned short>();
    if (given[kAllowedHosts]) http.allowed_hosts = split_names(given[kAllowedHosts]->get_ref<const std::string&>());
    if (given[kAllowedOrigins]) {
      http.allowed_origins = split_names(given[kAllowedOrigins]->get_ref<const std::string&>());
    }
    http.no_token = given[kNoToken].has_value();
  } else {
    for (const std::size_t row : kHttpOnlyRows) {
      if (given[row])
        return plain_usage_error("the argument '--" + std::string(kOwnRows[row].name) + "' is only for '--http'");
    }
  }
  return options;
}

}  // namespace qv::mcp
