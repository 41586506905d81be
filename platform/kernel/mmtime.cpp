/*
 * Keeps a table of timers, each run by a detached thread of its own. That thread sleeps on the
 * timer's condition variable until the due time or a kill, fires outside the timer lock, and
 * removes itself from the table when it ends. timeKillEvent takes the timer out of the table first
 * and only then wakes its thread. The resolution calls only keep a multiset of outstanding
 * periods.
 */
#include "platform/kernel/mmtime.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"

namespace {

struct Timer {
  UINT id = 0;
  UINT delay = 0;
  UINT flags = 0;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  std::mutex lock;
  std::condition_variable stop;
  bool killed = false;
  bool firing = false;  // a callback is running
  std::condition_variable fired;
  std::thread::id threadId;
};

struct TimerTable {
  std::mutex lock;
  std::map<UINT, std::shared_ptr<Timer>> timers;
  UINT nextId = 1;
  std::multiset<UINT> periods;
};

TimerTable& Timers() {
  static TimerTable* table = new TimerTable;  // timer threads may outlive static destruction
  return *table;
}

void Fire(Timer& timer) {
  if (timer.flags & TIME_CALLBACK_EVENT_SET) {
    SetEvent(reinterpret_cast<HANDLE>(timer.callback));
  } else {
    timer.callback(timer.id, 0, timer.user, 0, 0);
  }
}

void RunTimer(std::shared_ptr<Timer> timer) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(timer->delay);
  Clock::time_point due = Clock::now() + period;
  // Taking the lock here blocks the new thread until timeSetEvent has recorded threadId and
  // released its guard.
  std::unique_lock<std::mutex> lock(timer->lock);
  for (;;) {
    // wait_until returns true only once killed is set, which ends the thread without firing; a
    // kill made during Fire is seen on the next pass.
    if (timer->stop.wait_until(lock, due, [&] { return timer->killed; })) return;
    timer->firing = true;
    // Fire runs unlocked so that a callback may kill its own timer without deadlock; firing lets a
    // synchronous kill wait for the call to finish.
    lock.unlock();
    Fire(*timer);
    lock.lock();
    timer->firing = false;
    timer->fired.notify_all();
    if (!(timer->flags & TIME_PERIODIC)) break;
    // The next due time counts from the last due time, not from now; e.g. with a 10 ms period, due
    // 20 and now 55, due becomes 55, so it fires once at once and next at 65.
    due += period;
    Clock::time_point now = Clock::now();
    if (due < now) due = now;  // fell behind: skip the missed ticks instead of firing in a burst
  }
  lock.unlock();
  TimerTable& t = Timers();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.timers.find(timer->id);
  // Erases only if the id still names this timer, leaving alone an entry that a later timer holds
  // under a wrapped id.
  if (it != t.timers.end() && it->second == timer) t.timers.erase(it);
}

}  // namespace

DWORD timeGetTime() { return GetTickCount(); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_STRUCT;
  caps->wPeriodMin = kTimerPeriodMin;
  caps->wPeriodMax = kTimerPeriodMax;
  return MMSYSERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period < kTimerPeriodMin || period > kTimerPeriodMax) return TIMERR_NOCANDO;
  TimerTable& t = Timers();
  std::lock_guard<std::mutex> guard(t.lock);
  t.periods.insert(period);
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  TimerTable& t = Timers();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.periods.find(period);
  // Each end must match a begin of the same period; the multiset counts duplicates, so two begins
  // of 5 need two ends of 5.
  if (it == t.periods.end()) return TIMERR_NOCANDO;
  t.periods.erase(it);
  return TIMERR_NOERROR;
}

int PlatformTimerPeriodRequests() {
  TimerTable& t = Timers();
  std::lock_guard<std::mutex> guard(t.lock);
  return static_cast<int>(t.periods.size());
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  // Id 0 is the failure value.
  if (delay < kTimerPeriodMin || delay > kTimerPeriodMax || callback == nullptr) return 0;
  if (flags & TIME_CALLBACK_EVENT_PULSE) return 0;
  auto timer = std::make_shared<Timer>();
  timer->delay = delay;
  timer->flags = flags;
  timer->callback = callback;
  timer->user = user;
  TimerTable& t = Timers();
  std::lock_guard<std::mutex> guard(t.lock);
  timer->id = t.nextId++;
  // Skips 0 when the counter wraps, because 0 means failure.
  if (t.nextId == 0) t.nextId = 1;
  std::lock_guard<std::mutex> timerGuard(timer->lock);  // the thread waits until the id is recorded
  std::thread thread(&RunTimer, timer);
  timer->threadId = thread.get_id();
  thread.detach();
  t.timers[timer->id] = timer;
  return timer->id;
}

MMRESULT timeKillEvent(UINT timerId) {
  std::shared_ptr<Timer> timer;
  {
    TimerTable& t = Timers();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.timers.find(timerId);
    if (it == t.timers.end()) return MMSYSERR_INVALPARAM;
    timer = it->second;
    // Erasing before signalling leaves the exiting thread's own erase nothing to find.
    t.timers.erase(it);
  }
  std::unique_lock<std::mutex> lock(timer->lock);
  timer->killed = true;
  timer->stop.notify_all();
  // A kill from inside the callback must not wait, since firing stays true until that same
  // callback returns.
  if ((timer->flags & TIME_KILL_SYNCHRONOUS) && std::this_thread::get_id() != timer->threadId) {
    timer->fired.wait(lock, [&] { return !timer->firing; });
  }
  return TIMERR_NOERROR;
}
