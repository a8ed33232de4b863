#pragma once
// Routes each message to its answer. The cheap requests are answered on the caller's thread at
// once; tool calls go to the workers. Unknown methods are refused at once, before `initialize`
// too, so no client waits on silence. One dispatcher serves every client of a server: the tools,
// the gating, the result rules, the seal and the workers are shared; what one client said and
// asked lives in its ClientSession, and every message's answers go to the channel handed in
// with it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session.hpp"
#include "engine/worker_pool.hpp"
#include "mcp/channel.hpp"
#include "mcp/client_session.hpp"
#include "mcp/gating.hpp"
#include "mcp/json_rpc.hpp"
#include "mcp/request_state.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/tool_call.hpp"

namespace qv::mcp {

// Four calls in flight cover an agent's parallel calls; each one mostly waits on the local
// application, so more threads would only add memory.
inline constexpr std::size_t kWorkerCount = 4;

class Dispatcher {
 public:
  // The application's session must outlive the dispatcher: the calls in flight use it until the
  // dispatcher is destroyed, which waits for them.
  // `rules`: every result's size limit and the key it masks. `seal_key`: the secret that seals
  // the stateless revision's confirmation questions.
  Dispatcher(Session& session, const Gating& gating, GivenOptions given, ResultRules rules = {},
             std::string seal_key = {});

  // One message of `client` as it came (parsed here), or already parsed (a transport that read
  // its method and id first). Its answers, now or from a worker later, go to `channel`.
  void handle(std::string_view text, const ClientSessionPtr& client, ChannelPtr channel);
  void handle(Message message, const ClientSessionPtr& client, ChannelPtr channel);
  // A message longer than the transport takes, answered without being read.
  void handle_too_long(ChannelPtr channel);

  // The client can no longer receive the reply to `id` (its stream closed), or cancelled it: a
  // waiting question is withdrawn, a running call's request is stopped at once and its worker
  // freed; the call's channel ends without a reply.
  void cancel(ClientSession& client, const Json& id);
  // The client is gone: its waiting questions end unrun, its calls are cancelled.
  void end_session(ClientSession& client);

 private:
  void handle_request(Message message, const ClientSessionPtr& client, ChannelPtr channel);
  void start_call(Message message, bool stateless, const ClientSessionPtr& client, ChannelPtr channel);
  void run_call(Json id, const Tool* tool, std::optional<Json> arguments, bool stateless,
                const ClientSessionPtr& client, ChannelPtr channel);
  // A destroying tool under confirmation: asks the person, or goes on with what the answer
  // allows. True when the call was taken care of here (asked, answered or refused).
  bool held_for_confirmation(const Message& message, const Tool* tool, const std::optional<Json>& arguments,
                             bool stateless, ClientSession& client, const ChannelPtr& channel);

  Session& session_;
  Gating gating_;
  std::vector<const Tool*> tools_;
  Json tool_list_;      // the tools as tools/list shows them, made once
  GivenOptions given_;  // the global options every call takes
  ResultRules rules_;   // every result's size limit and the key it masks
  RequestStateSeal seal_;

  // Last, so it is destroyed first: its destructor runs the queued calls to their end while the
  // members they use are still alive.
  WorkerPool pool_{kWorkerCount};
};

}  // namespace qv::mcp
