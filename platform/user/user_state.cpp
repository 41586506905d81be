/*
 * Holds the service's shared state behind one lock and gives each thread its message queue the
 * first time it needs one. The wrappers here take State().lock and then call the Locked variant,
 * so a Locked function expects the caller to hold that lock already. A thread-local holder ties
 * each queue to its thread, so when a thread ends, its queue, its pending sent messages, its
 * timers and its windows go with it. Posting stamps each message with the tick count and the
 * tracked cursor, then wakes the queue's waiters.
 */
#include "platform/user/user_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"

namespace user_internal {

namespace {

// Ends the calling thread's part in the service when the thread ends: its
// windows disappear without messages (nobody is left to receive them), and
// threads waiting for a message it never answered get 0.
struct ThreadQueueHolder {
  std::shared_ptr<MessageQueue> queue;

  ~ThreadQueueHolder() {
    if (!queue) return;
    UserState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    queue->alive = false;
    auto it = s.queues.find(queue->threadId);
    // The map entry is dropped only if it still points at this queue.
    if (it != s.queues.end() && it->second == queue) s.queues.erase(it);
    for (auto& sent : queue->incoming) {
      sent->done = true;
      sent->sender->wake.notify_all();
    }
    queue->incoming.clear();
    queue->posted.clear();
    queue->timers.clear();
    for (auto w = s.windows.begin(); w != s.windows.end();) {
      if (w->second->queue == queue) {
        Window& window = *w->second;
        if (window.windowClass) --window.windowClass->windowCount;
        if (s.active == window.handle) s.active = nullptr;
        if (s.focus == window.handle) s.focus = nullptr;
        // The SDL2 window itself goes with the process: this runs for the
        // main thread only at exit.
        if (s.sdlWindow == window.handle) s.sdlWindow = nullptr;
        w = s.windows.erase(w);
      } else {
        ++w;
      }
    }
  }
};

thread_local ThreadQueueHolder tQueue;

}  // namespace

UserState& State() {
  // The state is allocated and never freed, so it outlives static destruction and stays usable by
  // thread-exit destructors that run at process end.
  static UserState* state = new UserState();
  return *state;
}

std::shared_ptr<Window> FindWindowLocked(HWND window) {
  auto it = State().windows.find(reinterpret_cast<uintptr_t>(window));
  if (it == State().windows.end()) return nullptr;
  return it->second;
}

std::shared_ptr<MessageQueue> CurrentQueueLocked() {
  if (!tQueue.queue) {
    auto queue = std::make_shared<MessageQueue>();
    queue->threadId = GetCurrentThreadId();
    State().queues[queue->threadId] = queue;
    tQueue.queue = queue;
  }
  return tQueue.queue;
}

std::shared_ptr<MessageQueue> CurrentQueue() {
  std::lock_guard<std::mutex> guard(State().lock);
  return CurrentQueueLocked();
}

std::shared_ptr<Window> FindWindowRecord(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  return FindWindowLocked(window);
}

// This creates a queue for a thread that has none; such a fresh queue matches no window.
bool IsOwnedByCurrentThreadLocked(const Window& window) { return window.queue == CurrentQueueLocked(); }

void WakeLocked(MessageQueue& queue) { queue.wake.notify_all(); }

void PostLocked(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = MessageTime();
  msg.pt = TrackedCursor();
  queue.posted.push_back(msg);
  WakeLocked(queue);
}

uint64_t NowMilliseconds() { return GetTickCount64(); }

DWORD MessageTime() { return GetTickCount(); }

// On Linux the main thread's thread id equals the process id.
bool IsProcessMainThread() { return syscall(SYS_gettid) == getpid(); }

}  // namespace user_internal
