/*
 * Takes each incoming message from parsing to its one ending on the channel: a reply, or no_reply
 * when nothing is owed. Cheap requests are answered on the calling thread. A tool call passes the
 * name lookup, the schema check and, for destroying tools, the confirmation, before run_call
 * queues it for a worker. A handshake client's call that needs a person is parked in its
 * ClientSession's questions and comes back through its Response message; a stateless one is
 * settled round by round from the request itself. Cancelling therefore has to look in both places,
 * the waiting questions and the calls.
 */
#include "mcp/dispatcher.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/json_text.hpp"
#include "mcp/argument_check.hpp"
#include "mcp/confirmation.hpp"
#include "mcp/input_required.hpp"
#include "mcp/revisions.hpp"
#include "net/line_reader.hpp"

namespace qv::mcp {

namespace {

constexpr std::string_view kInstructions =
    "Tools of the Quorvanta desktop application's local API: browser environments, cloud phones, groups, "
    "tags, proxies and schedules. Each tool's arguments are the JSON body of its request.";

Json capabilities() { return {{"tools", {{"listChanged", false}}}}; }

Json initialize_result(const Json& params) {
  const auto requested = params.find("protocolVersion");
  // A request without a version is negotiated with a null value, so initialize still gets a
  // version in its answer.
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
  // Missing arguments are checked as null but stay missing afterwards, so the call still sees the
  // difference between none and an empty object. Given ones are moved out for the check and moved
  // back before the result is looked at.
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

Dispatcher::Dispatcher(Session& session, const Gating& gating, GivenOptions given, ResultRules rules,
                       std::string seal_key)
    : session_(session),
      gating_(gating),
      tools_(listed_tools(gating)),
      tool_list_(tool_list(gating)),
      given_(std::move(given)),
      rules_(std::move(rules)),
      seal_(std::move(seal_key)) {
  // The list is initialised before rules_, following the order of the members, so the limit is
  // worked in here, once both exist. Nothing changes the list after this, and each request reads
  // the same one.
  announce_result_budget(tool_list_, rules_.max_chars);
}

void Dispatcher::handle_too_long(ChannelPtr channel) {
  // The message was never parsed, so its id is unknown and the error carries a null id.
  channel->reply(
      error_line(nullptr, kInvalidRequest,
                 "Invalid Request: message longer than " + std::to_string(kMaxLineBytes / (1024 * 1024)) + " MiB"));
}

void Dispatcher::handle(std::string_view text, const ClientSessionPtr& client, ChannelPtr channel) {
  auto parsed = parse_message(text);
  // The parser's error brings the id to answer with, so the client can match it to its request
  // where one was found.
  if (RpcError* error = std::get_if<RpcError>(&parsed)) {
    channel->reply(error_line(error->id, error->code, error->message));
    return;
  }
  handle(std::move(std::get<Message>(parsed)), client, std::move(channel));
}

void Dispatcher::handle(Message message, const ClientSessionPtr& client, ChannelPtr channel) {
  switch (message.kind) {
    case Message::Kind::Request: handle_request(std::move(message), client, std::move(channel)); return;
    case Message::Kind::Notification:
      // initialized and the rest ask nothing
      if (message.method == "notifications/cancelled") {
        // A cancellation without a requestId names no call and is passed over. The notification's
        // own channel still ends below; the cancelled call's channel is a different one.
        if (const auto id = message.params.find("requestId"); id != message.params.end()) cancel(*client, *id);
      }
      channel->no_reply();
      return;
    case Message::Kind::Response:
      // The answer to a confirmation question; any other response is none the server awaits.
      if (std::optional<WaitingCall> confirmed = client->questions.answer(message.id, message.params)) {
        // Not stateless, because questions are only kept for handshake clients. The result goes to
        // the channel of the original tools/call, while the channel this response came on ends
        // with no_reply.
        run_call(std::move(confirmed->id), confirmed->tool, std::move(confirmed->arguments), false, client,
                 std::move(confirmed->channel));
      }
      channel->no_reply();
      return;
  }
}

void Dispatcher::handle_request(Message message, const ClientSessionPtr& client, ChannelPtr channel) {
  const std::string& method = message.method;
  // Checked before the version, so an unknown method gets the same answer from every kind of
  // client.
  if (!known_method(method)) {
    channel->reply(error_line(message.id, kMethodNotFound, "Method not found: " + method));
    return;
  }
  // A request naming its version in `_meta` is served statelessly, in that version or not at all.
  const std::optional<Json> version =
      method == "initialize" ? std::nullopt : requested_stateless_version(message.params);
  if (version && !is_stateless_version(*version)) {
    const Json data = unsupported_version_data(*version);
    channel->reply(error_line(message.id, kUnsupportedProtocolVersion, "Unsupported protocol version", &data));
    return;
  }
  if (version) {
    // The capabilities come with each stateless request because no handshake is there to remember
    // them from.
    if (!carries_client_capabilities(message.params)) {
      channel->reply(error_line(message.id, kInvalidParams,
                                "Invalid params: _meta lacks " + std::string(kMetaClientCapabilities)));
      return;
    }
    if (removed_in_stateless(method)) {
      channel->reply(error_line(message.id, kMethodNotFound, "Method not found: " + method));
      return;
    }
  }
  // server/discover gets through without a version in `_meta`, as a client may call it to learn
  // which versions there are.
  const bool stateless = version.has_value() || method == "server/discover";

  Json result;
  if (method == "tools/call") {
    start_call(std::move(message), stateless, client, std::move(channel));
    return;
  }
  if (method == "initialize") {
    result = initialize_result(message.params);
    // Remembered before the reply goes out, so a tools/call sent on receiving it already finds the
    // capabilities that held_for_confirmation reads.
    client->remember(handshake_of(message.params));
  } else if (method == "ping") {
    result = Json::object();
    if (stateless) mark_stateless_result(result, false);
  } else if (method == "tools/list") {
    // A handshake client gets the shared list as it is. The stateless branch below marks a copy,
    // so the marks never show up in the shared one.
    if (!stateless) {
      channel->reply(result_line(message.id, tool_list_));
      return;
    }
    result = tool_list_;
    mark_stateless_result(result, true);
  } else {  // server/discover
    result = discover_result();
    mark_stateless_result(result, true);
  }
  channel->reply(result_line(message.id, result));
}

void Dispatcher::start_call(Message message, bool stateless, const ClientSessionPtr& client, ChannelPtr channel) {
  Json& params = message.params;  // not const: the arguments are moved out, never copied
  const auto name = params.find("name");
  if (name == params.end() || !name->is_string()) {
    channel->reply(error_line(message.id, kInvalidParams, "Invalid params: name must be a string"));
    return;
  }
  const Tool* tool = nullptr;
  // Only the listed tools are searched, so a tool hidden by the gating cannot be called by
  // guessing its name; the table of all tools is consulted just for the wording of the error.
  for (const Tool* candidate : tools_) {
    if (candidate->name == name->get_ref<const std::string&>()) tool = candidate;
  }
  if (tool == nullptr) {
    channel->reply(
        error_line(message.id, kInvalidParams, unserved_tool_words(gating_, name->get_ref<const std::string&>())));
    return;
  }
  std::optional<Json> arguments;
  if (const auto given = params.find("arguments"); given != params.end()) {
    if (!given->is_object()) {
      channel->reply(error_line(message.id, kInvalidParams, "Invalid params: arguments must be an object"));
      return;
    }
    // From here on the params hold only the emptied member, so later steps must take the arguments
    // from this variable and not from the message.
    arguments = std::move(*given);
  }
  // A schema failure goes back as a tool result, not as a JSON-RPC error. It comes before the
  // confirmation, so no person is asked about arguments that would be refused anyway.
  if (std::optional<Json> refused = refuse_arguments(*tool, arguments)) {
    if (stateless) mark_stateless_result(*refused, false);
    channel->reply(result_line(message.id, std::move(*refused)));
    return;
  }

  // Must come before run_call, which moves the id, the arguments and the channel away. When it
  // returns true, the channel is already answered or kept with the question.
  if (held_for_confirmation(message, tool, arguments, stateless, *client, channel)) return;
  run_call(std::move(message.id), tool, std::move(arguments), stateless, client, std::move(channel));
}

void Dispatcher::run_call(Json id, const Tool* tool, std::optional<Json> arguments, bool stateless,
                          const ClientSessionPtr& client, ChannelPtr channel) {
  // The id's JSON text is the key, so the number 1 and the string "1" stay two calls. cancel()
  // builds the key in the same way.
  std::string key = write_json(id);
  // Added before the submit: a worker may start at once and must find the key, and a cancellation
  // must find a call that is still queued.
  client->calls.add(key);
  pool_.submit([this, tool, stateless, client, channel = std::move(channel), key = std::move(key), id = std::move(id),
                arguments = std::move(arguments)] {
    // Declared outside the try because start_running is given the bare pointer; the signal has to
    // stay alive until finish(key) below has run.
    std::unique_ptr<StopSignal> stop;
    try {
      stop = std::make_unique<StopSignal>();
    } catch (const std::exception&) {
      // No descriptor for it: the call runs to its end if cancelled, as it would without one.
    }
    if (!client->calls.start_running(key, stop.get())) {
      channel->no_reply();
      return;
    }
    std::string line;
    // Any exception becomes an internal error reply. If one escaped, the client would wait for an
    // answer that never comes and finish(key) would be skipped.
    try {
      Json result =
          call_tool(session_, *tool, arguments ? &*arguments : nullptr, given_, rules_, stop ? stop->fd() : -1);
      if (stateless) mark_stateless_result(result, false);
      line = result_line(id, std::move(result));
    } catch (const std::exception& e) {
      line = error_line(id, kInternalError, std::string("Internal error: ") + e.what());
    }
    // A cancelled call's result is not sent; the request it made may have gone out all the same.
    if (client->calls.finish(key)) {
      channel->no_reply();
    } else {
      channel->reply(line);
    }
  });
}

void Dispatcher::cancel(ClientSession& client, const Json& id) {
  // A call waiting for a person has not been added to the calls yet, so the questions are tried
  // first and a hit ends the search.
  if (client.questions.withdraw(id)) return;  // it was still waiting for the person: nothing was sent
  // A running call's request is stopped at once: its connection closes and its worker is free
  // for the next call, instead of waiting out the time limit for an answer nobody reads.
  client.calls.cancel(write_json(id));
}

void Dispatcher::end_session(ClientSession& client) {
  client.questions.end_all();
  client.calls.cancel_all();
}

bool Dispatcher::held_for_confirmation(const Message& message, const Tool* tool, const std::optional<Json>& arguments,
                                       bool stateless, ClientSession& client, const ChannelPtr& channel) {
  if (!gating_.confirm_destructive || !needs_confirmation(*tool)) return false;
  const Json* args = arguments ? &*arguments : nullptr;
  // False sends the call on to run_call, which reports the failure in its usual words.
  if (!would_send(*tool, args, given_)) return false;  // it fails on its own checks, nothing sent
  if (stateless) {
    // Nothing is kept here between rounds: the decision rests on the seal, the tool, the
    // arguments, the request's params and the current time. A `run` lets the call go on like an
    // unguarded one; the other kinds end this request.
    StatelessRound round = stateless_round(seal_, *tool, args, message.params, RequestStateSeal::Clock::now());
    switch (round.kind) {
      case StatelessRound::Kind::run: return false;
      case StatelessRound::Kind::refuse:
        channel->reply(error_line(message.id, kInvalidParams, round.message));
        return true;
      case StatelessRound::Kind::answer: {
        mark_stateless_result(round.result, false);
        channel->reply(result_line(message.id, round.result));
        return true;
      }
    }
  }
  // One copy serves both the check and the `mode` member, so a second initialize in between cannot
  // mix two handshakes.
  const ClientHandshake handshake = client.handshake();
  if (!can_ask_in_form(handshake.capabilities)) {
    channel->reply(result_line(message.id, not_run_result(*tool, NotRun::cannot_ask)));
    return true;
  }
  // The arguments and the channel are copied, since the caller still holds its own. No worker is
  // taken until the answer is a yes.
  client.questions.ask(WaitingCall{message.id, tool, arguments, channel},
                       confirmation_request_params(*tool, args, handshake.elicitation_has_mode));
  return true;
}

}  // namespace qv::mcp
