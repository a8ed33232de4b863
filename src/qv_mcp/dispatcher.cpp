#include "qv_mcp/dispatcher.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/json_text.hpp"
#include "net/line_reader.hpp"
#include "qv_mcp/argument_check.hpp"
#include "qv_mcp/confirmation.hpp"
#include "qv_mcp/input_required.hpp"
#include "qv_mcp/revisions.hpp"

namespace qv::mcp {

namespace {

constexpr std::string_view kInstructions =
    "Tools of the Quorvanta desktop application's local API: browser environments, cloud phones, groups, "
    "tags, proxies and schedules. Each tool's arguments are the JSON body of its request.";

Json capabilities() { return {{"tools", {{"listChanged", false}}}}; }

Json initialize_result(const Json& params) {
  const auto requested = params.find("protocolVersion");
  return {
      {"protocolVersion", negotiate_legacy_version(requested == params.end() ? Json() : *requested)},
      {"capabilities", capabilities()},
      {"serverInfo", server_info()},
      {"instructions", std::string(kInstructions)},
  };
}

Json discover_result() {
  return {{"supportedVersions", stateless_versions()},
          {"capabilities", capabilities()},
          {"instructions", std::string(kInstructions)}};
}

// Arguments that break the tool's schema are answered at once, on the reader's thread: nothing
// is built or sent, and a value too deep to walk safely never reaches a worker.
std::optional<Json> refuse_arguments(const Tool& tool, std::optional<Json>& arguments) {
  Json value = arguments ? std::move(*arguments) : Json();
  std::optional<std::string> words = check_arguments(tool, value);
  if (arguments) *arguments = std::move(value);
  if (!words) return std::nullopt;
  return argument_error_result(*words);
}

// A tool of the table that the gating hides is named as hidden, with the option that lists it;
// any other name is unknown.
std::string unserved_tool_words(const Gating& gating, const std::string& name) {
  if (const Tool* tool = tool_named(name)) return hidden_tool_words(gating, *tool);
  return "Unknown tool: " + name;
}

bool known_method(std::string_view method) {
  return method == "initialize" || method == "ping" || method == "tools/list" || method == "tools/call" ||
         method == "server/discover";
}

}  // namespace

Dispatcher::Dispatcher(Session& session, ResponseWriter& out, const Gating& gating, GivenOptions given,
                       ResultRules rules, std::string seal_key)
    : session_(session),
      out_(out),
      gating_(gating),
      tools_(listed_tools(gating)),
      tool_list_(tool_list(gating)),
      given_(std::move(given)),
      rules_(std::move(rules)),
      seal_(std::move(seal_key)) {
  announce_result_budget(tool_list_, rules_.max_chars);
}

void Dispatcher::handle_too_long() {
  out_.write_line(
      error_line(nullptr, kInvalidRequest,
                 "Invalid Request: message longer than " + std::to_string(kMaxLineBytes / (1024 * 1024)) + " MiB"));
}

void Dispatcher::handle_line(std::string_view line) {
  auto parsed = parse_message(line);
  if (RpcError* error = std::get_if<RpcError>(&parsed)) {
    out_.write_line(error_line(error->id, error->code, error->message));
    return;
  }
  Message& message = std::get<Message>(parsed);
  switch (message.kind) {
    case Message::Kind::Request: handle_request(std::move(message)); return;
    case Message::Kind::Notification: handle_notification(message); return;
    case Message::Kind::Response:
      // The answer to a confirmation question; any other response is none the server awaits.
      if (std::optional<WaitingCall> confirmed = questions_.answer(message.id, message.params)) {
        run_call(std::move(confirmed->id), confirmed->tool, std::move(confirmed->arguments), false);
      }
      return;
  }
}

void Dispatcher::handle_request(Message message) {
  const std::string& method = message.method;
  if (!known_method(method)) {
    out_.write_line(error_line(message.id, kMethodNotFound, "Method not found: " + method));
    return;
  }
  // A request naming its version in `_meta` is served statelessly, in that version or not at all.
  const std::optional<Json> version =
      method == "initialize" ? std::nullopt : requested_stateless_version(message.params);
  if (version && !is_stateless_version(*version)) {
    const Json data = unsupported_version_data(*version);
    out_.write_line(error_line(message.id, kUnsupportedProtocolVersion, "Unsupported protocol version", &data));
    return;
  }
  if (version) {
    if (!carries_client_capabilities(message.params)) {
      out_.write_line(error_line(message.id, kInvalidParams,
                                 "Invalid params: _meta lacks " + std::string(kMetaClientCapabilities)));
      return;
    }
    if (removed_in_stateless(method)) {
      out_.write_line(error_line(message.id, kMethodNotFound, "Method not found: " + method));
      return;
    }
  }
  const bool stateless = version.has_value() || method == "server/discover";

  Json result;
  if (method == "tools/call") {
    start_call(std::move(message), stateless);
    return;
  }
  if (method == "initialize") {
    result = initialize_result(message.params);
    remember_client(message.params);
  } else if (method == "ping") {
    result = Json::object();
    if (stateless) mark_stateless_result(result, false);
  } else if (method == "tools/list") {
    if (!stateless) {
      out_.write_line(result_line(message.id, tool_list_));
      return;
    }
    result = tool_list_;
    mark_stateless_result(result, true);
  } else {  // server/discover
    result = discover_result();
    mark_stateless_result(result, true);
  }
  out_.write_line(result_line(message.id, result));
}

void Dispatcher::start_call(Message message, bool stateless) {
  Json& params = message.params;  // not const: the arguments are moved out, never copied
  const auto name = params.find("name");
  if (name == params.end() || !name->is_string()) {
    out_.write_line(error_line(message.id, kInvalidParams, "Invalid params: name must be a string"));
    return;
  }
  const Tool* tool = nullptr;
  for (const Tool* candidate : tools_) {
    if (candidate->name == name->get_ref<const std::string&>()) tool = candidate;
  }
  if (tool == nullptr) {
    out_.write_line(
        error_line(message.id, kInvalidParams, unserved_tool_words(gating_, name->get_ref<const std::string&>())));
    return;
  }
  std::optional<Json> arguments;
  if (const auto given = params.find("arguments"); given != params.end()) {
    if (!given->is_object()) {
      out_.write_line(error_line(message.id, kInvalidParams, "Invalid params: arguments must be an object"));
      return;
    }
    arguments = std::move(*given);
  }
  if (std::optional<Json> refused = refuse_arguments(*tool, arguments)) {
    if (stateless) mark_stateless_result(*refused, false);
    out_.write_line(result_line(message.id, std::move(*refused)));
    return;
  }

  if (held_for_confirmation(message, tool, arguments, stateless)) return;
  run_call(std::move(message.id), tool, std::move(arguments), stateless);
}

void Dispatcher::run_call(Json id, const Tool* tool, std::optional<Json> arguments, bool stateless) {
  const std::string key = write_json(id);
  {
    const std::lock_guard lock(calls_mutex_);
    calls_[key] = CallState{};
  }
  pool_.submit([this, tool, key, stateless, id = std::move(id), arguments = std::move(arguments)] {
    std::unique_ptr<StopSignal> stop;
    try {
      stop = std::make_unique<StopSignal>();
    } catch (const std::exception&) {
      // No descriptor for it: the call runs to its end if cancelled, as it would without one.
    }
    if (!start_running(key, stop.get())) return;
    std::string line;
    try {
      Json result =
          call_tool(session_, *tool, arguments ? &*arguments : nullptr, given_, rules_, stop ? stop->fd() : -1);
      if (stateless) mark_stateless_result(result, false);
      line = result_line(id, std::move(result));
    } catch (const std::exception& e) {
      line = error_line(id, kInternalError, std::string("Internal error: ") + e.what());
    }
    finish_call(key, line);
  });
}

bool Dispatcher::start_running(const std::string& key, StopSignal* stop) {
  const std::lock_guard lock(calls_mutex_);
  const auto it = calls_.find(key);
  if (it == calls_.end()) return true;
  if (it->second.cancelled) {
    calls_.erase(it);
    return false;
  }
  it->second.stop = stop;
  return true;
}

// A cancelled call's result is not sent; the request it made may have gone out all the same.
void Dispatcher::finish_call(const std::string& key, const std::string& line) {
  {
    const std::lock_guard lock(calls_mutex_);
    const auto it = calls_.find(key);
    const bool cancelled = it != calls_.end() && it->second.cancelled;
    if (it != calls_.end()) calls_.erase(it);
    if (cancelled) return;
  }
  out_.write_line(line);
}

void Dispatcher::handle_notification(const Message& message) {
  if (message.method != "notifications/cancelled") return;  // initialized and the rest ask nothing
  const auto id = message.params.find("requestId");
  if (id == message.params.end()) return;
  if (questions_.withdraw(*id)) return;  // it was still waiting for the person: nothing was sent
  // A running call's request is stopped at once: its connection closes and its worker is free
  // for the next call, instead of waiting out the time limit for an answer nobody reads.
  const std::lock_guard lock(calls_mutex_);
  const auto it = calls_.find(write_json(*id));
  if (it == calls_.end()) return;
  it->second.cancelled = true;
  if (it->second.stop != nullptr) it->second.stop->fire();
}

void Dispatcher::remember_client(const Json& initialize_params) {
  const auto caps = initialize_params.find("capabilities");
  client_capabilities_ = caps == initialize_params.end() ? Json(nullptr) : *caps;
  // Elicitation's `mode` member came with the newest handshake revision; older ones have only the form.
  const auto requested = initialize_params.find("protocolVersion");
  elicitation_has_mode_ =
      negotiate_legacy_version(requested == initialize_params.end() ? Json() : *requested) == kLegacyVersions.front();
}

bool Dispatcher::held_for_confirmation(const Message& message, const Tool* tool, const std::optional<Json>& arguments,
                                       bool stateless) {
  if (!gating_.confirm_destructive || !needs_confirmation(*tool)) return false;
  const Json* args = arguments ? &*arguments : nullptr;
  if (!would_send(*tool, args, given_)) return false;  // it fails on its own checks, nothing sent
  if (stateless) {
    StatelessRound round = stateless_round(seal_, *tool, args, message.params, RequestStateSeal::Clock::now());
    switch (round.kind) {
      case StatelessRound::Kind::run: return false;
      case StatelessRound::Kind::refuse:
        out_.write_line(error_line(message.id, kInvalidParams, round.message));
        return true;
      case StatelessRound::Kind::answer: {
        mark_stateless_result(round.result, false);
        out_.write_line(result_line(message.id, round.result));
        return true;
      }
    }
  }
  if (!can_ask_in_form(client_capabilities_)) {
    out_.write_line(result_line(message.id, not_run_result(*tool, NotRun::cannot_ask)));
    return true;
  }
  questions_.ask(WaitingCall{message.id, tool, arguments},
                 confirmation_request_params(*tool, args, elicitation_has_mode_));
  return true;
}

}  // namespace qv::mcp
