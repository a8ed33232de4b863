#pragma once
// The handshake revisions' way of asking: the server sends elicitation/create and the call
// waits for the client's answer. A waiting call holds no worker: it is kept here with its
// question, and goes to the workers only once the person has said yes. The reader's thread
// asks, hands in answers and withdraws questions; a watcher thread ends the questions whose
// time ran out.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/json_text.hpp"
#include "qv_mcp/confirmation.hpp"
#include "qv_mcp/response_writer.hpp"
#include "qv_mcp/tool_catalog.hpp"

namespace qv::mcp {

// How long a question waits for a person before the call ends unrun.
inline constexpr std::chrono::milliseconds kQuestionLifetime = std::chrono::minutes(10);

// A call waiting for its answer: what the workers need to run it once confirmed.
struct WaitingCall {
  Json id;
  const Tool* tool = nullptr;
  std::optional<Json> arguments;
};

class PendingQuestions {
 public:
  PendingQuestions(ResponseWriter& out, std::chrono::milliseconds lifetime = kQuestionLifetime);
  // Ends every question still waiting as unanswered (the client's input ended), then the watcher.
  ~PendingQuestions();
  PendingQuestions(const PendingQuestions&) = delete;
  PendingQuestions& operator=(const PendingQuestions&) = delete;

  // Writes the elicitation/create request for the call and keeps the call until it is answered.
  void ask(WaitingCall call, Json request_params);

  // A response from the client. Nothing when its id is no question of ours, or when the answer
  // was not a yes (the call's result is written then); the call to run when it was.
  std::optional<WaitingCall> answer(const Json& response_id, const Json& response);

  // The client cancelled the call `call_id`: the question is withdrawn (a cancellation of our
  // request goes to the client) and the call ends without a result. False when no question waits for it.
  bool withdraw(const Json& call_id);

 private:
  struct Question {
    WaitingCall call;
    std::chrono::steady_clock::time_point deadline;
  };
  void watch();

  ResponseWriter& out_;
  const std::chrono::milliseconds lifetime_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Question> questions_;  // by our request's id
  unsigned long long next_number_ = 1;
  bool closing_ = false;
  std::thread watcher_;  // from the first question on
};

}  // namespace qv::mcp
