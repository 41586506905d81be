// A storm of signals at one thread: a periodic timer sends the calling
// thread a signal whose handler was installed without SA_RESTART, so that a
// blocking system call it is in when the signal comes is cut short (EINTR,
// or a short count) unless the code around the call carries on. For tests
// and fuzz targets of code that must live through signals it does not own.
#pragma once

#include <chrono>
#include <ctime>

class SignalStorm {
 public:
  // Fires every `period` at the calling thread until destroyed.
  explicit SignalStorm(std::chrono::microseconds period);
  ~SignalStorm();
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

  // False when the system gave no timer; nothing fires then.
  bool Running() const { return running_; }
  // Signals handled in the process so far, by every storm.
  static long Handled();

 private:
  timer_t timer_{};
  bool running_ = false;
};
