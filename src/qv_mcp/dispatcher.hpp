#pragma once
// Routes each message to its answer. The cheap requests are answered on the reader's thread at
// once; tool calls go to the workers. Unknown methods are refused at once, before `initialize`
// too, so no client waits on silence.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session.hpp"
#include "engine/worker_pool.hpp"
#include "net/stop_signal.hpp"
#include "qv_mcp/elicitation.hpp"
#include "qv_mcp/gating.hpp"
#include "qv_mcp/json_rpc.hpp"
#include "qv_mcp/request_state.hpp"
#include "qv_mcp/response_writer.hpp"
#include "qv_mcp/result_budget.hpp"
#include "qv_mcp/tool_call.hpp"

namespace qv::mcp {

// Four calls in flight cover an agent's parallel calls; each one mostly waits on the local
// application, so more threads would only add memory.
inline constexpr std::size_t kWorkerCount = 4;

class Dispatcher {
 public:
  // The session and the writer must outlive the dispatcher: the calls in flight use them until
  // it is destroyed.
  // `rules`: every result's size limit and the key it masks. `seal_key`: the secret that seals
  // the stateless revision's confirmation questions.
  Dispatcher(Session& session, ResponseWriter& out, const Gating& gating, GivenOptions given, ResultRules rules = {},
             std::string seal_key = {});

  void handle_line(std::string_view line);
  void handle_too_long();

 private:
  void handle_request(Message message);
  void handle_notification(const Message& message);
  void start_call(Message message, bool stateless);
  // Marks the call as running with its stop signal; false when it was cancelled before it
  // started (then it is not run at all).
  bool start_running(const std::string& key, StopSignal* stop);
  void run_call(Json id, const Tool* tool, std::optional<Json> arguments, bool stateless);
  // A destroying tool under confirmation: asks the person, or goes on with what the answer
  // allows. True when the call was taken care of here (asked, answered or refused).
  bool held_for_confirmation(const Message& message, const Tool* tool, const std::optional<Json>& arguments,
                             bool stateless);
  void remember_client(const Json& initialize_params);
  void finish_call(const std::string& key, const std::string& line);

  Session& session_;
  ResponseWriter& out_;
  Gating gating_;
  std::vector<const Tool*> tools_;
  Json tool_list_;      // the tools as tools/list shows them, made once
  GivenOptions given_;  // the global options every call takes
  ResultRules rules_;   // every result's size limit and the key it masks
  // From `initialize`, read on the reader's thread only: what the client can show, and whether
  // its revision has elicitation's `mode` member.
  Json client_capabilities_;
  bool elicitation_has_mode_ = false;
  RequestStateSeal seal_;
  PendingQuestions questions_{out_};

  // A call in flight: whether it was cancelled, and while it runs, the signal that stops its
  // request (owned by the running job, which takes itself out of the map before it ends).
  struct CallState {
    bool cancelled = false;
    StopSignal* stop = nullptr;
  };
  std::mutex calls_mutex_;
  std::map<std::string, CallState> calls_;  // by their id's text

  // Last, so it is destroyed first: its destructor runs the queued calls to their end while the
  // members they use are still alive.
  WorkerPool pool_{kWorkerCount};
};

}  // namespace qv::mcp
