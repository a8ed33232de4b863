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
#include "qv_mcp/elicitation.hpp"
#include "qv_mcp/gating.hpp"
#include "qv_mcp/request_state.hpp"
#include "qv_mcp/json_rpc.hpp"
#include "qv_mcp/response_writer.hpp"
#include "qv_mcp/tool_call.hpp"
#include "engine/worker_pool.hpp"

namespace qv::mcp {

// Four calls in flight cover an agent's parallel calls; each one mostly waits on the local
// application, so more threads would only add memory.
inline constexpr std::size_t kWorkerCount = 4;

class Dispatcher {
 public:
  // The session and the writer must outlive the dispatcher: the calls in flight use them until
  // it is destroyed.
  // `seal_key`: the secret that seals the stateless revision's confirmation questions.
  Dispatcher(Session& session, ResponseWriter& out, const Gating& gating, GivenOptions given,
             std::string seal_key = {});

  void handle_line(std::string_view line);
  void handle_too_long();

 private:
  void handle_request(Message message);
  void handle_notification(const Message& message);
  void start_call(Message message, bool stateless);
  void run_call(Json id, const Tool* tool, std::optional<Json> arguments, bool stateless);
  // A destroying tool under confirmation: asks the person, or goes on with what the answer
  // allows. True when the call was taken care of here (asked, answered or refused).
  bool held_for_confirmation(const Message& message, const Tool* tool, const std::optional<Json>& arguments,
                             bool stateless);
  void remember_client(const Json& initialize_params);
  bool cancelled_before_start(const std::string& key);  // then it is not run at all
  void finish_call(const std::string& key, const std::string& line);

  Session& session_;
  ResponseWriter& out_;
  std::vector<const Tool*> tools_;
  Json tool_list_;  // the tools as tools/list shows them, made once
  GivenOptions given_;  // the global options every call takes
  bool confirm_destructive_;
  // From `initialize`, read on the reader's thread only: what the client can show, and whether
  // its revision has elicitation's `mode` member.
  Json client_capabilities_;
  bool elicitation_has_mode_ = false;
  RequestStateSeal seal_;
  PendingQuestions questions_{out_};

  std::mutex calls_mutex_;
  std::map<std::string, bool> calls_;  // calls in flight by their id's text: cancelled or not

  // Last, so it is destroyed first: its destructor runs the queued calls to their end while the
  // members they use are still alive.
  WorkerPool pool_{kWorkerCount};
};

}  // namespace qv::mcp
