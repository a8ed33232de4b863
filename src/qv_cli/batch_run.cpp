#include "qv_cli/batch_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_tree.hpp"
#include "commands/run_options.hpp"
#include "engine/session.hpp"
#include "engine/worker_pool.hpp"
#include "net/line_reader.hpp"
#include "net/pipe_ends.hpp"
#include "qv_cli/batch_input.hpp"
#include "qv_cli/batch_item.hpp"
#include "qv_cli/batch_record.hpp"
#include "qv_cli/batch_signals.hpp"

namespace qv {

namespace {

// Items held at once per job: the ones in flight and the finished ones waiting for an earlier
// one, so a slow item holds up the writing, never the memory. One: a finished item keeps its
// answer until it is written, so with more, N jobs could hold many more than N large answers.
constexpr std::size_t kHeldPerJob = 1;

// A bad item's exit status: what a one-shot run with a bad command line ends with.
constexpr ExitStatus kExitBadItem = Exit::usage;

struct Slot {
  enum class State { Waiting, Running, Done, Dropped };
  std::uint64_t line = 0;
  BatchItem item;
  State state = State::Waiting;
  // Handed to a worker that has not looked at it yet: the slot must outlive that look, even once
  // the batch has dropped it.
  bool queued = false;
  BatchRecord record;
  int exit_status = 0;
};

class BatchRunner {
 public:
  BatchRunner(const BatchLine& line, std::string_view program, const World& world, const DebugTrace& trace,
              const OutputSink& sink)
      : line_(line),
        options_(run_options(line)),
        program_(program),
        trace_(trace),
        sink_(sink),
        session_(world, trace),
        jobs_(static_cast<std::size_t>(std::max<std::uint64_t>(options_.jobs.value_or(1), 1))),
        capacity_(jobs_ * kHeldPerJob) {}

  // Reads and performs every item; false when the records could not be written.
  bool run(LineReader& reader, int wake_fd);

  // Waits for the record being written and lets no other begin, for good: the process is about
  // to end by a signal.
  void hold_records() { record_mutex_.lock(); }

  std::uint64_t items() const { return items_; }
  std::uint64_t failed() const { return failed_; }

 private:
  void perform(Slot& slot);
  void finish(Slot& slot);
  void stop_starting(std::unique_lock<std::mutex>& lock);
  void write_ready(std::unique_lock<std::mutex>& lock);
  void start(Slot& slot);

  const BatchLine& line_;
  const Cli options_;  // the batch line's, read once
  std::string_view program_;
  const DebugTrace& trace_;
  const OutputSink& sink_;
  Session session_;
  const std::size_t jobs_;
  const std::size_t capacity_;
  int wake_fd_ = -1;

  std::mutex record_mutex_;  // held while one record is written
  std::mutex mutex_;
  std::condition_variable room_;              // the window has room again, or the batch stopped
  std::deque<std::unique_ptr<Slot>> window_;  // input order; written and dropped from the front
  bool stopped_ = false;                      // start no new item (--fail-fast, or the records cannot be written)
  bool writing_ = false;                      // one thread writes at a time, so records keep their order
  bool output_failed_ = false;
  std::uint64_t items_ = 0;
  std::uint64_t failed_ = 0;
};

void BatchRunner::perform(Slot& slot) {
  const BatchItem& item = slot.item;
  const auto refuse = [&](std::string_view message) {
    slot.exit_status = kExitBadItem;
    slot.record = error_record(slot.line, item.id, kExitBadItem, message);
  };
  if (item.error) return refuse(*item.error);
  if (std::any_of(item.words.begin(), item.words.end(),
                  [](std::string_view word) { return is_batch_word(command_tree(), word); })) {
    return refuse("'--batch' cannot be used inside a batch item");
  }
  const std::vector<std::string_view> words(item.words.begin(), item.words.end());
  ParseResult parsed = parse_command_line(words, program_, command_tree(), &line_.given);
  Outcome outcome;
  if (const Display* display = std::get_if<Display>(&parsed)) {
    outcome = Outcome::shown(*display);
  } else {
    const Invocation& inv = std::get<Invocation>(parsed);
    // Items run side by side and the batch may be reading standard input itself.
    // Read from the option's own value: the whole run-level options would copy the item's body text.
    const std::optional<Json>& json_file = inv.option_values.at(*global_option_named("json-file"));
    if (json_file && *json_file == "-") return refuse("'--json-file -' cannot be used inside a batch item");
    if (trace_.on()) {
      const DebugTrace labelled = trace_.labelled("line " + std::to_string(slot.line) + ": ");
      outcome = session_.perform(inv, &labelled);
    } else {
      outcome = session_.perform(inv);
    }
  }
  slot.exit_status = outcome.exit_status;
  slot.record = outcome_record(slot.line, item.id, std::move(outcome));
}

void BatchRunner::finish(Slot& slot) {
  std::unique_lock lock(mutex_);
  slot.state = Slot::State::Done;
  ++items_;
  if (slot.exit_status != 0) {
    ++failed_;
    if (options_.fail_fast) stop_starting(lock);
  }
  write_ready(lock);
}

// Items not started yet are dropped without a record; those in flight finish and are written.
void BatchRunner::stop_starting(std::unique_lock<std::mutex>&) {
  if (stopped_) return;
  stopped_ = true;
  for (const auto& slot : window_) {
    if (slot->state == Slot::State::Waiting) slot->state = Slot::State::Dropped;
  }
  room_.notify_all();
  // The reader may be waiting for input that never comes: wake it.
  if (wake_fd_ >= 0) (void)!::write(wake_fd_, "x", 1);
}

// Writes every record whose item and all before it are done, outside the lock; a thread that
// finishes an item while another writes leaves its record to that writer's next round.
void BatchRunner::write_ready(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  for (;;) {
    // Only this thread takes slots off the front, so these stay where they are while unlocked.
    std::vector<Slot*> ready;
    for (const auto& slot : window_) {
      const bool released = slot->state == Slot::State::Dropped && !slot->queued;
      if (slot->state != Slot::State::Done && !released) break;
      ready.push_back(slot.get());
    }
    if (ready.empty()) break;
    lock.unlock();
    bool lost = false;
    for (const Slot* slot : ready) {
      if (slot->state != Slot::State::Done || output_failed_ || lost) continue;
      const std::lock_guard whole(record_mutex_);
      if (!write_record(slot->record, sink_)) {
        (void)output_lost(sink_);
        lost = true;
      }
    }
    lock.lock();
    // Only once written do they leave the window: an answer being written still counts as held.
    for (std::size_t i = 0; i < ready.size(); ++i) window_.pop_front();
    room_.notify_all();
    if (lost) {
      output_failed_ = true;
      stop_starting(lock);
    }
  }
  writing_ = false;
}

// On a worker: an item the batch stopped before it started is left for the writer to drop.
void BatchRunner::start(Slot& slot) {
  {
    std::unique_lock lock(mutex_);
    slot.queued = false;
    if (slot.state != Slot::State::Waiting) {
      write_ready(lock);  // a dropped slot leaves the window only now that no worker holds it
      return;
    }
    slot.state = Slot::State::Running;
  }
  perform(slot);
  finish(slot);
}

bool BatchRunner::run(LineReader& reader, int wake_fd) {
  wake_fd_ = wake_fd;
  // One job runs on the reading thread: nothing to hand over, and a record is still written
  // before the next line is waited for.
  std::optional<WorkerPool> workers;
  if (jobs_ > 1) workers.emplace(jobs_);
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) break;
    }
    std::optional<InputLine> line = reader.next();
    if (!line) break;
    if (!line->too_long && is_blank_line(line->text)) continue;
    auto slot = std::make_unique<Slot>();
    slot->line = line->number;
    if (line->too_long) {
      slot->item.error = "the line is longer than " + std::to_string(kMaxLineBytes / (1024 * 1024)) + " MiB";
    } else {
      slot->item = decode_batch_item(line->text);
    }
    line.reset();
    Slot* item = slot.get();
    const bool here = !workers || item->item.error.has_value();
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return window_.size() < capacity_ || stopped_; });
      if (stopped_) break;
      slot->queued = !here;
      window_.push_back(std::move(slot));
    }
    if (here) {
      start(*item);
    } else {
      workers->submit([this, item] { start(*item); });
    }
  }
  // Every item handed in runs, or is dropped, before the records are counted.
  if (workers) workers->finish();
  return !output_failed_;
}

}  // namespace

ExitStatus run_batch(const BatchLine& line, std::string_view program, const World& world, const DebugTrace& trace,
                     const OutputSink& sink) {
  const auto start = std::chrono::steady_clock::now();
  const std::string path = run_options(line).batch.value_or("-");
  Result<BatchSource> source = BatchSource::open(path, world.in_fd);
  if (!source) {
    (void)write_all(sink.err, "Error: " + source.error() + "\n", sink.stall_limit);
    return Exit::failure;
  }
  // A pipe the reader watches besides its input, so a batch that stops is not held by a producer
  // that sends nothing more; without one, the reader waits for its input alone.
  const std::optional<PipeEnds> wake = open_pipe_ends();
  LineReader reader(source.value().fd(), kMaxLineBytes, wake ? wake->read.get() : -1);
  BatchRunner runner(line, program, world, trace, sink);
  bool written = false;
  {
    const BatchSignals signals([&runner] { runner.hold_records(); });
    written = runner.run(reader, wake ? wake->write.get() : -1);
  }
  trace.line("batch: " + std::to_string(runner.items()) + " items, " + std::to_string(runner.failed()) +
             " did not exit 0, took " + std::to_string(elapsed_ms(start)) + " ms");
  if (!written) return Exit::failure;
  if (reader.error() != 0) {
    (void)write_all(sink.err, "Error: " + batch_read_error(path, reader.error()) + "\n", sink.stall_limit);
    return Exit::failure;
  }
  return runner.failed() > 0 ? Exit::items_failed : Exit::ok;
}

}  // namespace qv
