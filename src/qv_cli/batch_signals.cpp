#include "qv_cli/batch_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace qv {

namespace {

constexpr int kSignals[2] = {SIGINT, SIGTERM};
constexpr char kStopWatching = 0;

// Where the handler leaves the signal's number for the watching thread; -1 when none watches.
std::atomic<int> g_signal_pipe{-1};
struct sigaction g_previous[2];

extern "C" void note_signal(int signal_number) {
  const int saved = errno;
  const int fd = g_signal_pipe.load();
  const char byte = static_cast<char>(signal_number);
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

BatchSignals::BatchSignals(std::function<void()> hold_records)
    : hold_records_(std::move(hold_records)), pipe_(open_pipe_ends()) {
  if (!pipe_) return;
  g_signal_pipe.store(pipe_->write.get());
  watcher_ = std::thread([this] { watch(); });
  for (int i = 0; i < 2; ++i) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;  // ignored by whoever started us: stays so
    installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

BatchSignals::~BatchSignals() {
  for (int i = 0; i < 2; ++i) {
    if (installed_[i]) (void)::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  if (!watcher_.joinable()) return;
  g_signal_pipe.store(-1);
  // After any signal the handler left before: that one is still acted on.
  while (::write(pipe_->write.get(), &kStopWatching, 1) < 0 && errno == EINTR) {}
  watcher_.join();
}

void BatchSignals::watch() {
  for (;;) {
    char byte = kStopWatching;
    const ssize_t n = ::read(pipe_->read.get(), &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kStopWatching) return;
    const int signal_number = static_cast<unsigned char>(byte);
    hold_records_();
    // End as the signal would have ended us: by the signal itself, its usual action restored.
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    (void)::sigaction(signal_number, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal_number);
    ::_exit(128 + signal_number);
  }
}

}  // namespace qv
