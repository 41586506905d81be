#include "tests/support/signal_storm.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<long> handled{0};

void CountSignal(int) { handled.fetch_add(1, std::memory_order_relaxed); }

// A real-time signal: nothing else in the process (the sanitizers, libFuzzer's
// own alarm and user signals) has a use for it.
int StormSignal() { return SIGRTMIN; }

// Installed once and never taken down: a signal of a storm may still be
// pending when its timer is deleted, and the default action of a real-time
// signal ends the process.
void InstallHandlerOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: interrupted calls fail
    sigaction(StormSignal(), &action, nullptr);
  });
}

}  // namespace

SignalStorm::SignalStorm(std::chrono::microseconds period) {
  InstallHandlerOnce();
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = StormSignal();
  event._sigev_un._tid = gettid();
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(period - seconds);
  itimerspec every = {};
  every.it_interval = {static_cast<time_t>(seconds.count()), static_cast<long>(rest.count())};
  every.it_value = every.it_interval;
  if (timer_settime(timer_, 0, &every, nullptr) != 0) {
    timer_delete(timer_);
    return;
  }
  running_ = true;
}

SignalStorm::~SignalStorm() {
  if (running_) timer_delete(timer_);
}

long SignalStorm::Handled() { return handled.load(std::memory_order_relaxed); }
