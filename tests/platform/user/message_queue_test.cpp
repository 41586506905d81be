/*
 * Tests the per-thread message queue: posting order and filters, dispatch, WM_QUIT, window
 * ownership by threads, nested and cross-thread SendMessageA, and WM_PAINT generation. Windows are
 * of UserTest's recording class. Each test answers messages through SetMessageHandler, and that
 * lambda runs on whichever thread dispatches the message. ServingThread supplies a second thread
 * with its own window and queue. It starts serving in its constructor and stops when its
 * destructor posts WM_QUIT.
 */
#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/kernel/threads.h"
#include "recording_window.h"

namespace {

// As a filter window, this value selects only messages posted to the thread itself, those whose
// hwnd is null.
const HWND kThreadOnly = reinterpret_cast<HWND>(-1);

using MessageQueueTest = UserTest;

// Messages come out in posting order, whether posted to a window or to the thread. A filter takes
// the first match and leaves the other messages where they are.
TEST_F(MessageQueueTest, PostedMessagesKeepTheirOrderAndFiltersPickAmongThem) {
  HWND w = CreateTarget();
  ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessageA(w, WM_USER + 3, 3, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 4, 4, 0));  // a null window posts to the thread

  MSG m;
  // A null filter window matches every message of this thread.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u) << "PM_NOREMOVE leaves the message first in line";

  // Takes message 2 even though message 1 is still ahead of it.
  ASSERT_TRUE(PeekMessageA(&m, kThreadOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_EQ(m.hwnd, nullptr);
  // The range skips message 1 and takes 3, the earliest message in range.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  // With 1 and 3 gone, w has nothing left; message 4 belongs to the thread, not to w.
  EXPECT_FALSE(PeekMessageA(&m, w, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// DispatchMessageA returns what the procedure returns, here 21 doubled to 42. A handle that names
// no window gives 0 and calls nothing.
TEST_F(MessageQueueTest, DispatchCallsTheWindowProcedureAndRefusesStrangers) {
  HWND w = CreateTarget();
  SetMessageHandler([](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (message != WM_USER) return false;
    *result = static_cast<LRESULT>(wParam * 2);
    return true;
  });
  MSG m{w, WM_USER, 21, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&m), 42);
  m.hwnd = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

// WM_QUIT is handed out only after the posted messages and only to a null filter. GetMessageA
// reports it by returning 0.
TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND w = CreateTarget();
  PostQuitMessage(7);
  PostMessageA(w, WM_USER, 0, 0);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, w, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "WM_QUIT is no window's message";
  // GetMessageA returns 1 for an ordinary message.
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  // GetMessageA returns 0 for WM_QUIT, and the exit code comes in wParam.
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "one WM_QUIT per PostQuitMessage";
  // A filter handle that names no window makes GetMessageA return -1.
  EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
}

// A thread that owns one plain window and serves its queue until WM_QUIT.
class ServingThread {
 public:
  // Blocks until the worker has made its window and its queue, so callers can post to it at once.
  ServingThread() {
    thread_ = std::thread([this] {
      // Like CreateTarget, this is a message-only window, but the worker thread owns it.
      HWND w = CreateWindowExA(0, kRecordingClass, "worker", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
      MSG m;
      // The peek makes the thread's queue exist before the id is published, so later posts to the
      // thread have a queue to land in.
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
      {
        std::lock_guard<std::mutex> guard(lock_);
        window_ = w;
        threadId_ = GetCurrentThreadId();
      }
      ready_.notify_all();
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      // The window is destroyed on its own thread, the only thread allowed to destroy it.
      DestroyWindow(w);
    });
    std::unique_lock<std::mutex> lock(lock_);
    // threadId_ is set whatever CreateWindowExA returns, so the wait ends even when window_ stays
    // null.
    ready_.wait(lock, [this] { return threadId_ != 0; });
  }
  ~ServingThread() {
    // WM_QUIT ends the worker's loop, and the join then waits for its DestroyWindow.
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }
  DWORD threadId() const { return threadId_; }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  std::thread thread_;
};

// A message posted to the worker's window lands in the worker's queue and is dispatched there. The
// thread id seen by the handler shows which thread served it.
TEST_F(MessageQueueTest, AWindowIsServedOnlyByItsOwnThread) {
  std::atomic<DWORD> servedOn{0};
  SetMessageHandler([&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    // Only records the thread, then lets the default procedure answer.
    if (message == WM_USER + 5) servedOn = GetCurrentThreadId();
    return false;
  });
  DWORD workerId = 0;
  {
    ServingThread worker;
    workerId = worker.threadId();
    ASSERT_NE(worker.window(), nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(worker.window(), nullptr), workerId);
    EXPECT_FALSE(DestroyWindow(worker.window())) << "only the owner may destroy a window";
    ASSERT_TRUE(PostMessageA(worker.window(), WM_USER + 5, 0, 0));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the main thread's queue stays empty";
    // Filtering on the worker's window from this thread finds nothing either.
    EXPECT_FALSE(PeekMessageA(&m, worker.window(), 0, 0, PM_REMOVE));
  }
  // WM_QUIT comes after posted messages, so by the time of the join the posted message has been
  // served.
  EXPECT_EQ(servedOn.load(), workerId);
  EXPECT_FALSE(PostThreadMessageA(workerId, WM_USER, 0, 0)) << "the queue ends with its thread";
}

// On one thread, SendMessageA calls the procedure directly and can nest. Sent to another thread's
// window, it waits for the answer while still serving messages sent back to the waiting thread.
TEST_F(MessageQueueTest, SendMessageNestsOnOneThreadAndCrossesThreads) {
  HWND mine = CreateTarget();
  std::atomic<int> depth{0};
  std::atomic<int> deepest{0};
  std::atomic<DWORD> answeredOn{0};
  DWORD self = GetCurrentThreadId();
  SetMessageHandler([&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
      case WM_USER:  // counts down by sending itself the rest
        ++depth;
        deepest = std::max(deepest.load(), depth.load());
        *result = wParam == 0 ? 0 : 1 + SendMessageA(window, WM_USER, wParam - 1, 0);
        --depth;
        return true;
      case WM_USER + 1:  // on the worker: asks the main thread's window before answering
        *result = SendMessageA(reinterpret_cast<HWND>(lParam), WM_USER + 2, wParam, 0) + 1;
        return true;
      case WM_USER + 2:  // on the main thread, while it waits for the worker
        answeredOn = GetCurrentThreadId();
        *result = static_cast<LRESULT>(wParam) * 10;
        return true;
      default:
        return false;
    }
  });
  EXPECT_EQ(SendMessageA(mine, WM_USER, 3, 0), 3);
  EXPECT_EQ(deepest.load(), 4);

  ServingThread worker;
  // 4 becomes 40 on the main thread, and the worker adds 1, giving 41.
  EXPECT_EQ(SendMessageA(worker.window(), WM_USER + 1, 4, reinterpret_cast<LPARAM>(mine)), 41);
  EXPECT_EQ(answeredOn.load(), self);
}

// WM_PAINT is made only when no posted message waits, and it keeps coming until the invalid area
// is validated. BeginPaint reports the union of all invalidated rectangles.
TEST_F(MessageQueueTest, PaintComesWhenNothingElseIsQueuedUntilValidated) {
  HWND w = CreateWindowExA(0, kRecordingClass, "painted", WS_VISIBLE, 0, 0, 64, 48, HWND_MESSAGE, nullptr, nullptr,
                           nullptr);
  created_.push_back(w);
  TakeMessages({WM_PAINT});  // the first paint after showing
  // Starts from an empty invalid area, so only a and b count.
  ValidateRect(w, nullptr);

  RECT a{1, 2, 10, 12};
  RECT b{20, 5, 30, 40};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  PostMessageA(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "WM_PAINT stays until the area is validated";
  EXPECT_EQ(m.message, WM_PAINT);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(ps.rcPaint.left, 1);
  EXPECT_EQ(ps.rcPaint.top, 2);
  // The union of {1,2,10,12} and {20,5,30,40} is {1,2,30,40}.
  EXPECT_EQ(ps.rcPaint.right, 30);
  EXPECT_EQ(ps.rcPaint.bottom, 40);
  EndPaint(w, &ps);
  // Painting validated the area, so no WM_PAINT is left.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  ShowWindow(w, SW_HIDE);
  // Invalidating the whole window while it is hidden produces no paint.
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "a hidden window is not painted";
}

}  // namespace
