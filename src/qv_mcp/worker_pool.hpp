#pragma once
// A fixed set of threads that run tool calls, so the reader stays free to answer the cheap
// requests (ping, discovery, the tool list) at once while calls wait on the application.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::mcp {

// Four calls in flight cover an agent's parallel calls; each one mostly waits on the local
// application, so more threads would only add memory.
inline constexpr std::size_t kWorkerCount = 4;

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t workers = kWorkerCount);
  ~WorkerPool();  // finish()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  // Runs every job submitted so far to its end, then stops the threads.
  void finish();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qv::mcp
