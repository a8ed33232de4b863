#include "qv_mcp/elicitation.hpp"

#include <utility>

#include "qv_mcp/json_rpc.hpp"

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

PendingQuestions::PendingQuestions(ResponseWriter& out, std::chrono::milliseconds lifetime)
    : out_(out), lifetime_(lifetime) {}

PendingQuestions::~PendingQuestions() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    for (auto& [id, question] : questions_) {
      out_.write_line(result_line(question.call.id, not_run_result(*question.call.tool, NotRun::input_ended)));
    }
    questions_.clear();
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void PendingQuestions::ask(WaitingCall call, Json request_params) {
  const std::lock_guard lock(mutex_);
  const std::string id = std::string(kQuestionIdPrefix) + std::to_string(next_number_++);
  // Kept before it is asked, so an answer can never arrive for a question not yet known.
  questions_.emplace(id, Question{std::move(call), std::chrono::steady_clock::now() + lifetime_});
  out_.write_line(request_line(id, request_params));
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
    question = std::move(it->second);
    questions_.erase(it);
  }
  const auto result = response.find("result");
  const Answer answer = result == response.end() ? Answer::unreadable : read_answer(*result);
  if (answer == Answer::confirmed) return std::move(question.call);
  out_.write_line(result_line(question.call.id, not_run_result(*question.call.tool, not_run_for(answer))));
  return std::nullopt;
}

bool PendingQuestions::withdraw(const Json& call_id) {
  const std::string wanted = write_json(call_id);
  const std::lock_guard lock(mutex_);
  for (auto it = questions_.begin(); it != questions_.end(); ++it) {
    if (write_json(it->second.call.id) != wanted) continue;
    out_.write_line(cancellation_line(it->first, "The tool call that asked was cancelled"));
    questions_.erase(it);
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
    auto first = questions_.begin();
    for (auto it = questions_.begin(); it != questions_.end(); ++it) {
      if (it->second.deadline < first->second.deadline) first = it;
    }
    // A copy: the question may be answered, and its node freed, while this thread waits.
    const auto deadline = first->second.deadline;
    if (std::chrono::steady_clock::now() < deadline) {
      changed_.wait_until(lock, deadline);
      continue;
    }
    out_.write_line(cancellation_line(first->first, "No answer came in time"));
    out_.write_line(result_line(first->second.call.id, not_run_result(*first->second.call.tool, NotRun::no_answer)));
    questions_.erase(first);
  }
}

}  // namespace qv::mcp
