// The per-thread message queues: posting, sending, retrieval and dispatch.
#include <algorithm>
#include <chrono>

#include "platform/kernel/errors.h"
#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Error codes stored with SetLastError when a window handle or thread id names nothing usable.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorInvalidThreadId = 1444;
// The main thread cannot sleep on its queue alone: SDL2's events do not wake
// it, so it looks at them this often while it waits.
constexpr auto kSdlPollInterval = std::chrono::milliseconds(5);
// Filter value that selects only thread messages, those posted with a null window.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

// A range of 0 to 0 disables the filter; otherwise both ends are inclusive, so 0x100 to 0x109
// takes the key messages, and a minimum above the maximum takes nothing.
bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool MatchesWindow(HWND hwnd, HWND filter) {
  if (filter == kThreadMessagesOnly) return hwnd == nullptr;
  return filter == nullptr || hwnd == filter;
}

// The window of this queue that needs painting, first created first.
std::shared_ptr<Window> WindowToPaintLocked(const MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
  // No WM_PAINT when the range excludes it or the filter asks for thread messages only, since
  // WM_PAINT always carries a window.
  if (!InRange(WM_PAINT, filterMin, filterMax) || filter == kThreadMessagesOnly) return nullptr;
  std::shared_ptr<Window> found;
  for (auto& [key, w] : State().windows) {
    // Skips windows served by other queues, those without an invalid area, hidden ones and those
    // being destroyed.
    if (w->queue.get() != &queue || !w->hasUpdate || !IsVisibleStyle(w->style) || w->destroying) continue;
    if (filter != nullptr && w->handle != filter) continue;
    if (!found || w->handle < found->handle) found = w;
  }
  return found;
}

bool QuitAvailable(const MessageQueue& queue, HWND filter) {
  return queue.quitPosted && (filter == nullptr || filter == kThreadMessagesOnly);
}

// Looks in retrieval order: posted messages, then WM_QUIT, then WM_PAINT, then due timers. With
// remove false the message stays where it is, so a later call returns it again.
bool TakeLocked(MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* out) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (MatchesWindow(it->hwnd, filter) && InRange(it->message, filterMin, filterMax)) {
      *out = *it;
      if (remove) {
        queue.posted.erase(it);
        // Only a removed message counts as retrieved; peeking leaves that record untouched.
        NoteRetrievedMessage(*out);
      }
      return true;
    }
  }
  // WM_QUIT is checked after the posted list, so messages posted before PostQuitMessage are still
  // delivered first.
  if (QuitAvailable(queue, filter)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(queue.quitCode);
    out->time = MessageTime();
    out->pt = TrackedCursor();
    // The quit flag clears only on removal, so a peek leaves WM_QUIT pending.
    if (remove) queue.quitPosted = false;
    return true;
  }
  if (auto w = WindowToPaintLocked(queue, filter, filterMin, filterMax)) {
    // WM_PAINT stays until the area is validated, whatever the flags say.
    *out = MSG{};
    out->hwnd = w->handle;
    out->message = WM_PAINT;
    out->time = MessageTime();
    out->pt = TrackedCursor();
    return true;
  }
  return TakeTimerLocked(queue, filter, filterMin, filterMax, remove, out);
}

// Incoming sends count whatever the filter, because retrieval serves them before filtering; the
// other checks mirror TakeLocked.
bool HasRetrievableLocked(const MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
  if (!queue.incoming.empty() || QuitAvailable(queue, filter)) return true;
  for (const MSG& m : queue.posted) {
    if (MatchesWindow(m.hwnd, filter) && InRange(m.message, filterMin, filterMax)) return true;
  }
  return WindowToPaintLocked(queue, filter, filterMin, filterMax) != nullptr ||
         HasDueTimerLocked(queue, filter, filterMin, filterMax);
}

// Runs the messages that other threads sent to this thread's windows.
void ServeIncomingSends(const std::shared_ptr<MessageQueue>& queue) {
  // The lock is released around each procedure call because the procedure may call back into these
  // functions, which take the same non-recursive mutex; the result is stored under the lock before
  // the sender is woken.
  std::unique_lock<std::mutex> lock(State().lock);
  while (!queue->incoming.empty()) {
    std::shared_ptr<SentMessage> sent = queue->incoming.front();
    queue->incoming.pop_front();
    lock.unlock();
    LRESULT result = CallWindowProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
    lock.lock();
    sent->result = result;
    sent->done = true;
    sent->sender->wake.notify_all();
  }
}

// A filter naming a window must name one of the calling thread's windows.
bool FilterIsValid(HWND filter) {
  // Null and the thread-only value need no lookup.
  if (filter == nullptr || filter == kThreadMessagesOnly) return true;
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(filter);
  return w && IsOwnedByCurrentThreadLocked(*w);
}

// Waits until something the filter takes may be there, or a timer is due.
void WaitForMessage(const std::shared_ptr<MessageQueue>& queue, HWND filter, UINT filterMin, UINT filterMax) {
  // The wait is bounded by the next timer: with due 1050 and now 1000 it sleeps 50 ms, and on the
  // main thread at most 5 ms. UINT64_MAX means no timer. A past due time gives a zero wait. Early
  // wakeups are harmless because every caller loops and checks again.
  bool sdlThread = IsProcessMainThread();
  std::unique_lock<std::mutex> lock(State().lock);
  if (HasRetrievableLocked(*queue, filter, filterMin, filterMax)) return;
  auto timeout = std::chrono::milliseconds::max();
  uint64_t due = NextTimerDueLocked(*queue);
  if (due != UINT64_MAX) {
    uint64_t now = NowMilliseconds();
    timeout = std::chrono::milliseconds(due > now ? due - now : 0);
  }
  if (sdlThread) timeout = std::min<std::chrono::milliseconds>(timeout, kSdlPollInterval);
  // Waits without a limit only off the main thread and with no timer, relying on WakeLocked from
  // posts and sends.
  if (timeout == std::chrono::milliseconds::max()) {
    queue->wake.wait(lock);
  } else {
    queue->wake.wait_for(lock, timeout);
  }
}

}  // namespace

namespace user_internal {

// Sends run the procedure before returning; posts only queue.
void DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post) {
  if (post) {
    PostMessageA(window, message, wParam, lParam);
  } else {
    SendMessageA(window, message, wParam, lParam);
  }
}

}  // namespace user_internal

// SDL2 events are pumped and incoming sends served before the arguments are checked, so even a
// call with a null msg serves them.
BOOL PeekMessageA(LPMSG msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  if (IsProcessMainThread()) PumpSdlEvents();
  ServeIncomingSends(queue);
  if (msg == nullptr || !FilterIsValid(filter)) return FALSE;
  std::lock_guard<std::mutex> guard(State().lock);
  return TakeLocked(*queue, filter, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, msg) ? TRUE : FALSE;
}

// Checks the arguments once up front, since PeekMessageA gives no error code; each pass serves
// sends, then sleeps until something might match.
BOOL GetMessageA(LPMSG msg, HWND filter, UINT filterMin, UINT filterMax) {
  if (msg == nullptr || !FilterIsValid(filter)) {
    SetLastError(kErrorInvalidWindowHandle);
    return -1;
  }
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  for (;;) {
    if (PeekMessageA(msg, filter, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
    WaitForMessage(queue, filter, filterMin, filterMax);
  }
}

// Checks the queue without a filter, so any posted message, pending quit, paint or due timer ends
// the wait, not only new arrivals.
BOOL WaitMessage() {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  for (;;) {
    if (IsProcessMainThread()) PumpSdlEvents();
    ServeIncomingSends(queue);
    {
      std::lock_guard<std::mutex> guard(State().lock);
      if (HasRetrievableLocked(*queue, nullptr, 0, 0)) return TRUE;
    }
    WaitForMessage(queue, nullptr, 0, 0);
  }
}

// A WM_TIMER carrying a procedure in lParam goes to that procedure, not to the window.
LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    {
      // Only a live timer's procedure is called: lParam is not trusted.
      std::lock_guard<std::mutex> guard(State().lock);
      if (!TimerExistsLocked(*CurrentQueueLocked(), msg->hwnd, msg->wParam, proc)) return 0;
    }
    proc(msg->hwnd, WM_TIMER, msg->wParam, MessageTime());
    return 0;
  }
  // Thread messages have no procedure to run and return 0.
  if (msg->hwnd == nullptr) return 0;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(msg->hwnd);
    // Windows owned by another thread are not dispatched here; they must go through SendMessageA.
    if (!w || !IsOwnedByCurrentThreadLocked(*w)) return 0;
  }
  return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Broadcast posts to each top-level window separately and returns TRUE even if some posts fail.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND w : TopLevelWindows()) PostMessageA(w, message, wParam, lParam);
    return TRUE;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  // A null window posts a thread message to the caller's own queue.
  if (window == nullptr) {
    PostLocked(*CurrentQueueLocked(), nullptr, message, wParam, lParam);
    return TRUE;
  }
  auto w = FindWindowLocked(window);
  // A window whose thread queue is gone fails like an unknown handle.
  if (!w || !w->queue->alive) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  PostLocked(*w->queue, window, message, wParam, lParam);
  return TRUE;
}

// Fails when the thread has never had a queue or its queue is no longer alive.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto it = State().queues.find(threadId);
  if (it == State().queues.end() || !it->second->alive) {
    SetLastError(kErrorInvalidThreadId);
    return FALSE;
  }
  PostLocked(*it->second, nullptr, message, wParam, lParam);
  return TRUE;
}

// Broadcast sends to each top-level window in turn and returns 0, dropping their results.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND w : TopLevelWindows()) SendMessageA(w, message, wParam, lParam);
    return 0;
  }
  std::unique_lock<std::mutex> lock(State().lock);
  auto w = FindWindowLocked(window);
  if (!w) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  std::shared_ptr<MessageQueue> self = CurrentQueueLocked();
  // On the owner's thread the procedure runs directly, with the lock released for the same
  // re-entry reason as ServeIncomingSends.
  if (w->queue == self) {
    lock.unlock();
    return CallWindowProcedure(window, message, wParam, lParam);
  }
  std::shared_ptr<MessageQueue> target = w->queue;
  // A dead target returns 0 without setting an error code.
  if (!target->alive) return 0;
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  target->incoming.push_back(sent);
  WakeLocked(*target);
  // While waiting, answer what is sent to this thread, so that two threads
  // sending to each other do not wait for ever.
  while (!sent->done) {
    if (!self->incoming.empty()) {
      lock.unlock();
      ServeIncomingSends(self);
      lock.lock();
      continue;
    }
    // Woken both when the target finishes (it notifies sender->wake, which is this queue) and when
    // another thread sends here; the loop re-checks done after each wakeup.
    self->wake.wait(lock);
  }
  return sent->result;
}

// Quitting is a flag, not a queued message, so two calls before retrieval give one WM_QUIT
// carrying the later exit code.
void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> guard(State().lock);
  std::shared_ptr<MessageQueue> queue = CurrentQueueLocked();
  queue->quitPosted = true;
  queue->quitCode = exitCode;
  WakeLocked(*queue);
}

// A null procedure answers 0.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}
