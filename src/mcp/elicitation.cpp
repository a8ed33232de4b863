/*
 * Keeps the calls that wait for a person, each under the id of the question sent for it. One mutex
 * guards the map, and a question ends by being taken out of it: by its answer, a withdrawal, its
 * deadline or the end of the client. Whoever takes it out also ends the call's channel, so no call
 * is answered twice. The watcher thread sleeps until the nearest deadline and is woken when a
 * question is added or the object closes.
 */
#include "mcp/elicitation.hpp"

#include <utility>

#include "mcp/json_rpc.hpp"

namespace qv::mcp {

namespace {

constexpr std::string_view kQuestionIdPrefix = "qv-confirm-";

std::string request_line(const std::string& id, const Json& params) {
  return write_json(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "elicitation/create"}, {"params", params}}) + "\n";
}

std::string cancellation_line(const std::string& id, const char* reason) {
  return write_json(Json{{"jsonrpc", "2.0"},
                         {"method", "notifications/cancelled"},
                         {"params", {{"requestId", id}, {"reason", reason}}}}) +
         "\n";
}

}  // namespace

PendingQuestions::PendingQuestions(std::chrono::milliseconds lifetime) : lifetime_(lifetime) {}

PendingQuestions::~PendingQuestions() {
  end_all();
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so the watcher cannot check it, miss the change and then sleep through
    // the notification.
    closing_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void PendingQuestions::end_all() {
  const std::lock_guard lock(mutex_);
  for (auto& [id, question] : questions_) {
    question.call.channel->reply(
        result_line(question.call.id, not_run_result(*question.call.tool, NotRun::input_ended)));
  }
  // The watcher is not woken for this: it finds the map empty when its old deadline passes, or
  // when it is notified.
  questions_.clear();
}

void PendingQuestions::ask(WaitingCall call, Json request_params) {
  const std::lock_guard lock(mutex_);
  const std::string id = std::string(kQuestionIdPrefix) + std::to_string(next_number_++);
  // Kept before it is asked, so an answer can never arrive for a question not yet known.
  Channel& channel = *call.channel;
  // The call is moved into the map, but the channel reference stays good: it refers to the channel
  // itself, which the stored call keeps alive while the lock is held.
  questions_.emplace(id, Question{std::move(call), std::chrono::steady_clock::now() + lifetime_});
  channel.send(request_line(id, request_params));
  // The watcher that ends questions left unanswered starts with the first: a server that never
  // asks has no thread for it.
  if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
  changed_.notify_all();
}

std::optional<WaitingCall> PendingQuestions::answer(const Json& response_id, const Json& response) {
  if (!response_id.is_string()) return std::nullopt;
  Question question;
  {
    const std::lock_guard lock(mutex_);
    const auto it = questions_.find(response_id.get_ref<const std::string&>());
    if (it == questions_.end()) return std::nullopt;  // withdrawn or timed out already: too late
    // Taking the question out under the lock makes this thread its only owner, so the reply below
    // needs no lock. A second answer with the same id finds nothing.
    question = std::move(it->second);
    questions_.erase(it);
  }
  const auto result = response.find("result");
  // A JSON-RPC error response has no `result` and counts as unreadable.
  const Answer answer = result == response.end() ? Answer::unreadable : read_answer(*result);
  if (answer == Answer::confirmed) return std::move(question.call);
  question.call.channel->reply(result_line(question.call.id, not_run_result(*question.call.tool, not_run_for(answer))));
  return std::nullopt;
}

bool PendingQuestions::withdraw(const Json& call_id) {
  const std::string wanted = write_json(call_id);
  const std::lock_guard lock(mutex_);
  // The map is ordered by the question's id, not the call's, so the call is searched for by the
  // JSON text of its id.
  for (auto it = questions_.begin(); it != questions_.end(); ++it) {
    if (write_json(it->second.call.id) != wanted) continue;
    // Moved out so the channel outlives the erase. The cancellation is sent first because it still
    // reads the question's id from the node.
    const ChannelPtr channel = std::move(it->second.call.channel);
    channel->send(cancellation_line(it->first, "The tool call that asked was cancelled"));
    questions_.erase(it);
    channel->no_reply();
    return true;
  }
  return false;
}

void PendingQuestions::watch() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (questions_.empty()) {
      changed_.wait(lock);
      continue;
    }
    // The first entry need not be the oldest: the ids sort as text, so "qv-confirm-10" comes
    // before "qv-confirm-2". Hence the search for the earliest deadline.
    auto first = questions_.begin();
    for (auto it = questions_.begin(); it != questions_.end(); ++it) {
      if (it->second.deadline < first->second.deadline) first = it;
    }
    // A copy: the question may be answered, and its node freed, while this thread waits.
    const auto deadline = first->second.deadline;
    if (std::chrono::steady_clock::now() < deadline) {
      // Whatever ends this wait, the loop starts over and picks the earliest question afresh,
      // since the old one may be gone.
      changed_.wait_until(lock, deadline);
      continue;
    }
    Channel& channel = *first->second.call.channel;
    channel.send(cancellation_line(first->first, "No answer came in time"));
    channel.reply(result_line(first->second.call.id, not_run_result(*first->second.call.tool, NotRun::no_answer)));
    questions_.erase(first);
  }
}

}  // namespace qv::mcp
