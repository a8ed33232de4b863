/*
 * Builds the manual page of the MCP server as one roff string, from the server's own option table,
 * tool catalog and protocol constants. mcp_man_page() writes the long prose sections itself and
 * calls three helpers for the options, the argument rules and the list of tools. Many limits and
 * error codes are read from the server's constants and so follow them, while others are typed into
 * the prose and have to be kept in step by hand. The result is not wrapped afterwards, so the line
 * breaks in the literals are the ones in the file, and each macro must begin a line.
 */
#include "docgen/mcp_man_page.hpp"

#include <chrono>
#include <span>
#include <string>

#include "cli/command_table.hpp"
#include "cli/help.hpp"
#include "commands/command_tree.hpp"
#include "docgen/roff.hpp"
#include "mcp/argument_check.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/elicitation.hpp"
#include "mcp/json_rpc.hpp"
#include "mcp/request_state.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/revisions.hpp"
#include "mcp/tool_catalog.hpp"
#include "mcp/toolsets.hpp"
#include "net/line_reader.hpp"
#include "qv_mcp/options.hpp"

namespace qv::docgen {

namespace {

// "a, b, c"
std::string comma_list(std::span<const std::string_view> list) {
  std::string out;
  for (const std::string_view item : list) {
    // The separator depends on the text so far and not on a position, so an empty list gives an
    // empty string.
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// There is no default label, so a compiler that checks enum switches can point out a new effect.
// Unset leaves the switch and ends as "unknown", the word a reader would see for a command whose
// effect was never filled in.
std::string_view effect_word(Effect effect) {
  switch (effect) {
    case Effect::Reads: return "reads";
    case Effect::Changes: return "changes";
    case Effect::Destroys: return "destroys";
    case Effect::Unset: break;
  }
  return "unknown";
}

// One option as a .TP item: its forms, the placeholder of its value, its help text.
std::string option_item(char short_name, std::string_view name, std::string_view placeholder, std::string_view help) {
  // A short name of 0 and an empty placeholder each leave out their part: 'h' and "help" without a
  // placeholder give "-h, --help". The help text is escaped here, so callers hand it over as plain
  // text.
  std::string out = ".TP\n";
  if (short_name != 0) out += bold(std::string("-") + short_name) + ", ";
  out += bold("--" + std::string(name));
  if (!placeholder.empty()) out += " " + italic(placeholder);
  return out + "\n" + roff(help) + "\n";
}

// The server's rows as its help lists them, then --help and --version.
std::string options_section() {
  std::string out = ".SH OPTIONS\n";
  // The rows come from the tree the server itself uses, so a new server option appears on the page
  // without a change here, in table order.
  for (const FlagSpec& row : mcp::server_tree().program.options) {
    std::string help = option_help(row);
    // Hidden options are documented all the same and only marked. The added sentence has no full
    // stop, so it ends the way the joined text began.
    if (row.hidden) help += ". Not shown by --help";
    out += option_item(row.short_name, row.name, row.kind == FlagKind::Switch ? "" : flag_placeholder(row), help);
  }
  // Help and version are no rows of the table, so they are added by hand with the shared wording.
  out += option_item('h', "help", {}, kHelpOptionAbout);
  out += option_item('V', "version", {}, kVersionOptionAbout);
  return out;
}

std::string tools_section() {
  std::string out = ".SH TOOLS\n";
  out += "One tool per command of\n" + bold("qv-cli") + "(1), except " + bold("login") +
         " (credentials never pass through the model) and the two commands that\n" + bold("qv-cli") +
         " refuses.\nEach names what it does to the application's data: it "
         "reads, changes or destroys.\n";
  for (const mcp::Tool& tool : mcp::all_tools()) {
    // The summary written for tools wins over the command's general text. The name is the last
    // resort, since an item with an empty description would leave a blank line in the page.
    std::string about(tool.command->tool.summary.empty() ? tool.command->about : tool.command->tool.summary);
    if (about.empty()) about = std::string(tool.command->name);
    out += ".TP\n" + bold(tool.name) + " (" + std::string(effect_word(tool.command->tool.effect)) + ")\n";
    out += roff(about) + "\n";
    // The schema is read without a test, so each tool definition has to hold one. Its properties
    // and required members may be absent, and each is tested before use.
    const Json& schema = tool.definition["inputSchema"];
    if (schema.contains("properties")) {
      std::string members;
      // An iterator is used because the names are the keys of the object, which a plain loop over
      // the values would not give. Types and bounds are left to the schema itself.
      for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it) {
        members += (members.empty() ? "" : ", ") + it.key();
      }
      out += ".br\nArguments: " + roff(members) + ".\n";
    }
    if (schema.contains("required")) {
      std::string required;
      // Here the names are the array's values, and get() throws if one is not a string.
      for (const Json& key : schema["required"]) required += (required.empty() ? "" : ", ") + key.get<std::string>();
      out += "Required: " + roff(required) + ".\n";
    }
    // The choice between members is taken from the command and not from the schema: with members
    // id and envId the line reads "Exactly one of: id, envId." or starts with "At least one of",
    // depending on the flag.
    if (!tool.command->one_of.members.empty()) {
      out += (tool.command->one_of.exactly_one ? "Exactly one of: " : "At least one of: ") +
             roff(comma_list(tool.command->one_of.members)) + ".\n";
    }
  }
  return out;
}

// How a call's arguments are judged before anything is sent, and how identifiers travel.
std::string arguments_section() {
  // Neighbouring literals are joined before any + is applied, so each + has a std::string on one
  // side; adding two literals with + would not compile. The bound in the text is where doubles
  // stop telling integers apart: 9007199254740991 is exact and has no double in common with its
  // neighbours, while 9007199254740993 becomes 9007199254740992. That is why larger identifiers
  // travel as digits.
  return ".SH ARGUMENTS\n"
         "A call's arguments are checked against the tool's published input schema before anything is\n"
         "built or sent: the kind of each listed member, its bounds, the digits of an identifier, the\n"
         "required members, the command's choice between members (one of " +
         bold("id") + ", " + bold("envId") + ", " + bold("uniqueId") + ", say),\nand a nesting depth of at most " +
         std::to_string(mcp::kMaxArgumentDepth) +
         " levels.\n"
         "A broken rule is answered with a result whose " +
         bold("isError") +
         " is true and whose text names each member,\nwhat it must be and what it got; nothing is sent.\n"
         "Members the schema does not list are sent as given, and null counts as not given.\n"
         ".PP\n"
         "An identifier that may exceed 2^53 is published as a string of digits (pattern " +
         roff(mcp::kDigitsPattern) +
         ")\nand written into the request as the number it spells, digit for digit,"
         " as " +
         bold("qv-cli") +
         " writes it;\nas a JSON number it is taken up to 2^53 \\- 1 only, since a client"
         " may have rounded a larger one.\n"
         "Any integer member takes a string of digits too.\n"
         "Integer bounds are what a double holds exactly (at most 2^53 \\- 1), and a port is 0 to 65535.\n";
}

}  // namespace

// The date is placed in the title line as it comes, without a check. Levels of the command table
// are not needed as a parameter, since the tools are fetched from the catalog.
std::string mcp_man_page(std::string_view date) {
  const std::string name(mcp::kServerName);
  std::string out;
  // No preprocessor line stands before this comment, because the page has no tbl table; adding one
  // would need that line at the very top.
  out += ".\\\" Generated from the command table and the server's option table; change those, not this file.\n";
  // The title is typed in capitals here while the name beside it comes from the server's constant.
  // main() also types the file name, so a new server name has to be changed in both places.
  out += ".TH QV\\-MCP 1 " + std::string(date) + " \"" + roff(name) + " " + roff(kVersion) + "\" \"User Commands\"\n";
  // Hyphenation is off so that long option and member names are not split at the end of a line.
  out += ".nh\n";
  out += ".SH NAME\n" + roff(name) +
         " \\- every qv\\-cli command as a tool for AI agents, over the Model Context Protocol\n";
  out += ".SH SYNOPSIS\n" + bold(name) + " [" + italic("OPTIONS") + "]\n";
  out += ".SH DESCRIPTION\n";
  // One expression builds the whole section, so a constant can sit in the middle of a sentence.
  // The result size and the number of workers follow the server, but the sizes and counts in the
  // HTTP paragraph are typed. The number examples can be checked by hand: 9007199254740992 is
  // 2^53, one past the limit; 0.30000000000000005 is stored as a double that writes back as
  // 0.30000000000000004; 1e400 is too large for a double.
  out += bold(name) +
         " is a Model Context Protocol server on standard input and output:\n"
         "JSON\\-RPC 2.0, one message per line.\n"
         "Standard output carries nothing but messages; standard error carries only the\n" +
         bold("QV_DEBUG") +
         " trace.\n"
         ".PP\n"
         "It serves the revisions with a handshake (" +
         roff(comma_list(mcp::kLegacyVersions)) + ") through\n" + bold("initialize") + " and " + bold("ping") +
         ", and the stateless revision (" + roff(comma_list(mcp::kStatelessVersions)) +
         "), whose requests name their version in\n" + bold("_meta") + ", through " + bold("server/discover") +
         " and per\\-request metadata.\n"
         "A request that names another stateless version is answered with error " +
         std::to_string(mcp::kUnsupportedProtocolVersion) +
         " and the versions served.\n"
         ".PP\n"
         "A tool call's arguments are the request body, exactly as\n" +
         bold("qv-cli") + " " + italic("group") + " " + italic("command") + " " + bold("--json-data") + " " +
         italic("arguments") +
         " would send it: the same checks, messages, route and request bytes,\n"
         "except that a member the command always writes (null when its flag is not given) keeps the value\n"
         "an argument gives it.\n"
         "The result's text is the answer as " +
         bold("qv-cli") + " prints it;\n" + bold("structuredContent") + " is the answer when it is a JSON object; " +
         bold("isError") + " is true when\n" + bold("qv-cli") +
         " would not exit 0 or the HTTP status is 400 or more.\n"
         "An answer with a number that a client reading numbers as doubles would not keep has no " +
         bold("structuredContent") +
         ";\nthe text keeps every digit. Such a client hands a model the double's shortest writing, and\n"
         "past 2^53 that may be another record's identifier: an integer beyond 2^53 \\- 1 in magnitude,\n"
         "however it is written (9007199254740992, 2.5e20), or any other number whose double does not\n"
         "write back as that number (0.30000000000000005, 1e400) leaves it out; 0.1 and 1.5 keep it.\n"
         "A call that gets no answer is worded for a model: what happened (the application not running on its\n"
         "port, no answer within the time limit, a missing or wrong argument by its name) and what to do next.\n"
         "Every occurrence of the API key in a result reads " +
         bold("<redacted>") +
         ".\n"
         ".PP\n"
         "A result carries at most " +
         std::to_string(mcp::kDefaultMaxResultChars) + " characters, its text and " + bold("structuredContent") +
         " together\n(" + bold("--max-result-chars") + "), announced in every tool's " + bold("_meta") + " as " +
         bold(std::string(mcp::kResultSizeHintKey)) +
         ".\n"
         "An answer whose two copies do not fit keeps the text alone; one whose text does not fit is cut to\n"
         "valid JSON (arrays keep their first whole items, a long string its beginning, an object the members\n"
         "that fit), followed by a note of what was left out where and which arguments ask for less.\n"
         ".PP\n"
         "Calls run on " +
         std::to_string(mcp::kWorkerCount) + " workers, so " + bold("ping") + ", " + bold("tools/list") + " and " +
         bold("server/discover") +
         " are answered at once while calls wait.\n"
         "When a call is cancelled (" +
         bold("notifications/cancelled") +
         ") its result is not sent; a running\n"
         "call's connection is closed at once and its worker takes the next call.\n"
         "Its request may already have reached the application and taken effect.\n"
         "At the end of standard input the calls in flight finish (cancelled ones are not waited for), their\n"
         "results are written, and the server exits 0.\n"
         ".PP\n"
         "With " +
         bold("--http") + " " + italic("[HOST:]PORT") +
         " it serves Streamable HTTP at http://HOST:PORT/mcp instead; the first line on\n"
         "standard error names the address with the real port, the next the header to send,\n" +
         bold("Authorization: Bearer") + " " + italic("token") + ", where the token is " + bold("QV_MCP_TOKEN") +
         " or, unset, 32 random bytes made at start.\n"
         "A missing or wrong token gets 401; a Host other than the loopback address with the port (or an\n"
         "entry of " +
         bold("--allowed-hosts") + "), or an Origin other than a loopback page (or an entry of " +
         bold("--allowed-origins") + "),\ngets 403 before anything else is read.\n" + bold("--no-token") +
         " is only for a loopback address; any other needs " + bold("QV_MCP_TOKEN") +
         " (else exit 2).\n"
         "The handshake revisions get a session at " +
         bold("initialize") + " (" + bold("Mcp-Session-Id") +
         "; DELETE ends it), and a call that asks the person\n"
         "first answers on an event stream; the stateless revision checks " +
         bold("MCP-Protocol-Version") + ", " + bold("Mcp-Method") + " and\n" + bold("Mcp-Name") +
         " against the body.\n"
         "A client that closes its connection gives its call up. Bodies over 16 MiB get 413, heads over 64 KiB 431;\n"
         "a head not complete within 10 s is closed, and past 64 connections the next gets 503.\n"
         "The server runs until SIGINT or SIGTERM.\n";
  // The options come before the gating section, so that text can name flags the reader has already
  // met.
  out += options_section();
  // The default groups are printed from the server's list, but the remark about 40 tools is fixed
  // text and has to be looked at when that list grows. The two lifetimes are cut to whole minutes:
  // a constant of 90 seconds would print as 1, so they should stay multiples of a minute for the
  // page to be exact. The error code for a tool left out and for a state that does not match is
  // the same constant, printed twice.
  out +=
      ".SH GATING\n"
      "By default the tools that read and those that change are listed, of the default toolset's groups:\n" +
      roff(comma_list(mcp::kDefaultGroups)) +
      " (browser environments and what they use), so that a client that passes only\n"
      "the first 40 tools to its model keeps the whole list.\n" +
      bold("--groups") + " " + italic("LIST") + " lists the named groups instead (" + bold("cloudphone") + ", " +
      bold("schedule") + ", ...); " + bold("--groups all") +
      " lists every group.\n"
      "Tools named with " +
      bold("--tools") + " are taken from every group unless " + bold("--groups") +
      " is given too.\n"
      "Those that destroy (deleting, clearing caches, wiping a phone, running a shell command on it)\n"
      "are listed only with " +
      bold("--allow-destructive") + " (called without a question) or\n" + bold("--confirm-destructive") +
      " (each call asks the person first; the two do not combine); " + bold("--read-only") +
      " lists only the readers.\n"
      "Naming a destroying tool in " +
      bold("--tools") +
      " without either, and options that leave no tool at\n"
      "all, are usage errors (exit 2) that say which option lists the tool.\n"
      "A call to a tool of the table that the options leave out is answered with error " +
      std::to_string(mcp::kInvalidParams) +
      " and words\nfor the model that say which option of the server offers it;"
      " any other name is an unknown tool.\n"
      ".PP\n"
      "With " +
      bold("--confirm-destructive") +
      ", a call of a destroying tool sends nothing to the\n"
      "application until the person says yes in a form that names the tool and the ids, names or\n"
      "count it will act on (one yes/no member, " +
      bold("confirm") +
      ").\n"
      "In the revisions with a handshake the server sends " +
      bold("elicitation/create") + " to a client that declared\n" + bold("elicitation") +
      " and waits for the answer (up to " +
      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(mcp::kQuestionLifetime).count()) + " minutes; " +
      bold("ping") +
      " and other calls go on meanwhile;\n"
      "cancelling the call withdraws the question).\n"
      "In the stateless revision the first call is answered with " +
      bold("resultType") + " " + bold("input_required") + ", the question in\n" + bold("inputRequests") + " and a " +
      bold("requestState") +
      " sealed with a key made at start over the tool and its\n"
      "arguments; the retry with the answer in " +
      bold("inputResponses") +
      " and the state runs only when its tool and\n"
      "arguments are those of the first call and the state is unaltered and not older than " +
      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(mcp::kStateLifetime).count()) +
      " minutes\n(else error " + std::to_string(mcp::kInvalidParams) +
      ", or the question again when it lapsed).\n"
      "A no, a dismissed question, or a client that cannot show a form gives an " +
      bold("isError") +
      " result that says so,\nand nothing is sent.\n"
      ".PP\n"
      "Every tool sets " +
      bold("readOnlyHint") + ", " + bold("destructiveHint") + ", " + bold("idempotentHint") + " and " +
      bold("openWorldHint") + " (false: a local application).\n";
  // The general rules for arguments come first, as the tool entries after them give only names and
  // which members are required.
  out += arguments_section();
  out += tools_section();
  // The codes are the constants of the server, so the page cannot drift from them, though which
  // case gets which code is stated in words. The line limit is shifted right by 20 to turn bytes
  // into MiB: 16777216 prints as 16. A limit that is no whole number of MiB would be shown rounded
  // down.
  out +=
      ".SH ERRORS\n"
      "A line that is not JSON: " +
      std::to_string(mcp::kParseError) +
      " with a null id.\n"
      "Not a request: " +
      std::to_string(mcp::kInvalidRequest) +
      ".\n"
      "An unknown method: " +
      std::to_string(mcp::kMethodNotFound) + ", at once, before " + bold("initialize") +
      " too.\n"
      "An unknown tool, or arguments that are not an object: " +
      std::to_string(mcp::kInvalidParams) +
      ".\n"
      "A stateless request whose " +
      bold("_meta") + " lacks " + bold(std::string(mcp::kMetaClientCapabilities)) + ": " +
      std::to_string(mcp::kInvalidParams) + "; " + bold("ping") +
      " in the stateless revision, which removed it: " + std::to_string(mcp::kMethodNotFound) +
      ".\n"
      "A line longer than " +
      std::to_string(kMaxLineBytes >> 20) + " MiB: " + std::to_string(mcp::kInvalidRequest) +
      "; the server reads on.\n";
  // Each .TP takes the next line as its tag, so the line feed straight after the bold names
  // separates the tag from the description. The port and the socket share one item because they
  // serve the same search, which the qv-cli page describes in full.
  out +=
      ".SH ENVIRONMENT\n"
      ".TP\n" +
      bold("QV_API_KEY") + "\nThe bearer key when " + bold("--api-key") +
      " is not given. Never taken from a tool argument; no result, error or trace line shows it.\n"
      ".TP\n" +
      bold("QV_PORT") + ", " + bold("QV_IPC_SOCKET") + "\nThe port, found as " + bold("qv-cli") +
      "(1) finds it; after a refused connection it is found again and, when the application restarted on\n"
      "another port, the call is sent there once (nothing of it was sent the first time).\n"
      ".TP\n" +
      bold("QV_DEBUG") + "\nSet, not empty and not 0: the trace of each call on standard error.\n";
  // These statuses are typed, not read from the enum used for the qv-cli page, and they differ
  // from it in meaning: here 2 stands for the command line alone.
  out +=
      ".SH \"EXIT STATUS\"\n"
      "0 at the end of standard input; 2 for an invalid command line; 70 for an internal error.\n";
  // The JSON goes through roff_block() and stands between .nf and .fi, so it stays on one line and
  // can be copied as it is. The introducing sentences are outside the blocks and are filled as
  // usual.
  out +=
      ".SH EXAMPLES\n"
      "A client configuration that starts the server for an agent:\n"
      ".PP\n.nf\n" +
      roff_block(R"({"mcpServers": {"quorvanta": {"command": "qv-mcp", "args": ["--groups", "env,tag"]}}})") +
      "\n.fi\n"
      ".PP\n"
      "The same with the tools that destroy, each call confirmed by the person:\n"
      ".PP\n.nf\n" +
      roff_block(R"({"mcpServers": {"quorvanta": {"command": "qv-mcp", "args": ["--confirm-destructive"]}}})") +
      "\n.fi\n";
  out += ".SH \"SEE ALSO\"\n" + bold("qv-cli") + "(1)\n";
  // Returned as built: an overlong literal or a .PP placed directly under a heading would reach
  // the file unchanged, so both have to be avoided in the texts above.
  return out;
}

}  // namespace qv::docgen
