// Timers. A timer is not a queued message: when its thread looks for messages
// and finds nothing else, an expired timer yields one WM_TIMER and starts its
// next period from that moment, so a slow thread sees one WM_TIMER, not a
// backlog.
#include <algorithm>

#include "platform/kernel/errors.h"
#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;
// SetTimer clamps every period into USER_TIMER_MINIMUM to this bound, so a request of 0 gets the
// minimum.
constexpr UINT kMaximumElapse = 0x7FFFFFFF;
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

// A range of 0 and 0 admits any message; otherwise WM_TIMER must lie inside it. A null window
// filter takes window and thread timers alike, and kThreadMessagesOnly takes only the timers with
// no window.
bool TimerMatches(const Timer& t, HWND filter, UINT filterMin, UINT filterMax) {
  if (!(filterMin == 0 && filterMax == 0) && (WM_TIMER < filterMin || WM_TIMER > filterMax)) return false;
  if (filter == kThreadMessagesOnly) return t.window == nullptr;
  return filter == nullptr || t.window == filter;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Returns the index of the due, matching timer with the smallest due time, or kNone. Because the
// test is strict, the first of equal due times wins: dues 90, 80, 80 at now 100 give index 1.
size_t EarliestDue(const MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax, uint64_t now) {
  size_t best = kNone;
  for (size_t i = 0; i < queue.timers.size(); ++i) {
    const Timer& t = queue.timers[i];
    if (t.due <= now && TimerMatches(t, filter, filterMin, filterMax) &&
        (best == kNone || t.due < queue.timers[best].due)) {
      best = i;
    }
  }
  return best;
}

bool ThreadTimerIdInUse(const MessageQueue& queue, UINT_PTR id) {
  return std::any_of(queue.timers.begin(), queue.timers.end(),
                     [&](const Timer& t) { return t.window == nullptr && t.id == id; });
}

}  // namespace

namespace user_internal {

bool TakeTimerLocked(MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* out) {
  uint64_t now = NowMilliseconds();
  size_t index = EarliestDue(queue, filter, filterMin, filterMax, now);
  if (index == kNone) return false;
  Timer& t = queue.timers[index];
  *out = MSG{};
  out->hwnd = t.window;
  out->message = WM_TIMER;
  out->wParam = t.id;
  // lParam carries the timer's procedure, which may be null.
  out->lParam = reinterpret_cast<LPARAM>(t.proc);
  out->time = MessageTime();
  out->pt = TrackedCursor();
  // Only a removing retrieval moves the due time, so a peek leaves the timer due and the next call
  // yields the same WM_TIMER.
  if (remove) t.due = now + t.elapse;
  return true;
}

bool HasDueTimerLocked(const MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
  return EarliestDue(queue, filter, filterMin, filterMax, NowMilliseconds()) != kNone;
}

// Gives the earliest due time over all timers, ignoring filters and whether any is due yet. It is
// UINT64_MAX when there are no timers, meaning no deadline.
uint64_t NextTimerDueLocked(const MessageQueue& queue) {
  uint64_t due = UINT64_MAX;
  for (const Timer& t : queue.timers) due = std::min(due, t.due);
  return due;
}

bool TimerExistsLocked(const MessageQueue& queue, HWND window, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(queue.timers.begin(), queue.timers.end(),
                     [&](const Timer& t) { return t.window == window && t.id == id && t.proc == proc; });
}

}  // namespace user_internal

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, kMaximumElapse);
  std::lock_guard<std::mutex> guard(State().lock);
  std::shared_ptr<MessageQueue> queue;
  if (window != nullptr) {
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return 0;
    }
    queue = w->queue;
  } else {
    queue = CurrentQueueLocked();
  }
  uint64_t due = NowMilliseconds() + elapse;
  // A timer with the same window and id is restarted in place with the new period and procedure
  // rather than added twice. Waking the queue lets a waiting thread pick up the new deadline.
  for (Timer& t : queue->timers) {
    if (t.window == window && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      WakeLocked(*queue);
      // A window timer with id 0 still reports 1, keeping the result non-zero.
      return window != nullptr && id == 0 ? 1 : id;
    }
  }
  if (window == nullptr) {
    // A thread timer gets a fresh identifier unless it names one of its own.
    do {
      // The counter may wrap; 0 is skipped because SetTimer returns 0 for failure.
      id = queue->nextThreadTimerId++;
    } while (id == 0 || ThreadTimerIdInUse(*queue, id));
  }
  queue->timers.push_back(Timer{window, id, elapse, proc, due});
  WakeLocked(*queue);
  return window != nullptr && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(State().lock);
  std::shared_ptr<MessageQueue> queue;
  if (window != nullptr) {
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return FALSE;
    }
    queue = w->queue;
  } else {
    queue = CurrentQueueLocked();
  }
  // Only the exact window and id pair is removed; a null window reaches only the calling thread's
  // timers.
  size_t removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.window == window && t.id == id; });
  return removed > 0 ? TRUE : FALSE;
}
