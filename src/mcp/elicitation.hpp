#pragma once
// The handshake revisions' way of asking: the server sends elicitation/create and the call
// waits for the client's answer. A waiting call holds no worker: it is kept here with its
// question and the channel its reply goes to, and goes to the workers only once the person has
// said yes. One client's questions: the transport's threads ask, hand in answers and withdraw
// questions; a watcher thread ends the questions whose time ran out.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/json_text.hpp"
#include "mcp/channel.hpp"
#include "mcp/confirmation.hpp"
#include "mcp/tool_catalog.hpp"

namespace qv::mcp {

// How long a question waits for a person before the call ends unrun.
inline constexpr std::chrono::milliseconds kQuestionLifetime = std::chrono::minutes(10);

// A call waiting for its answer: what the workers need to run it once confirmed, and where the
// question, and in the end the call's reply, go.
struct WaitingCall {
  Json id;
  const Tool* tool = nullptr;
  std::optional<Json> arguments;
  ChannelPtr channel;
};

class PendingQuestions {
 public:
  explicit PendingQuestions(std::chrono::milliseconds lifetime = kQuestionLifetime);
  // end_all(), then the watcher ends.
  ~PendingQuestions();
  PendingQuestions(const PendingQuestions&) = delete;
  PendingQuestions& operator=(const PendingQuestions&) = delete;

  // Sends the elicitation/create request on the call's channel and keeps the call until it is answered.
  void ask(WaitingCall call, Json request_params);

  // A response from the client. Nothing when its id is no question of ours, or when the answer
  // was not a yes (the call's result is its channel's reply then); the call to run when it was.
  std::optional<WaitingCall> answer(const Json& response_id, const Json& response);

  // The client cancelled the call `call_id`: the question is withdrawn (a cancellation of our
  // request goes to the client) and the call's channel ends without a reply. False when no
  // question waits for it.
  bool withdraw(const Json& call_id);

  // Every question still waiting ends as unanswered, its call unrun (the client went away).
  void end_all();

 private:
  struct Question {
    WaitingCall call;
    std::chrono::steady_clock::time_point deadline;
  };
  void watch();

  const std::chrono::milliseconds lifetime_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Question> questions_;  // by our request's id
  unsigned long long next_number_ = 1;
  bool closing_ = false;
  std::thread watcher_;  // from the first question on
};

}  // namespace qv::mcp
