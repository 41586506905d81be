/*
 * Checks ProcessMessage after LibraryInit, which runs in SetUp. A message-only window on the main
 * thread records the wParam of each kCountedMessage it receives. The tests cover the per-call
 * dispatch limit, quit and close ending every later call, the wait while the main window is
 * inactive, the always-run flag that skips that wait, the order in which activation changes take
 * effect, and main-thread calls posted by a loading worker, served both by the pump and during
 * LibraryEnd.
 */
#include "runtime/core/message_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/core/async_load.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "tests/support/runtime_fixture.h"

namespace {

constexpr UINT kCountedMessage = WM_USER + 1;
constexpr char kCounterClass[] = "CoreTestCounter";

// The wParam of each counted message, in dispatch order; cleared in SetUp.
std::vector<WPARAM> gCounted;

// Records kCountedMessage and hands every other message to the default procedure.
LRESULT CALLBACK CounterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCountedMessage) {
    gCounted.push_back(wParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class MessagePumpTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    gCounted.clear();
    ASSERT_EQ(LibraryInit(), 0);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CounterProc;
    windowClass.lpszClassName = kCounterClass;
    RegisterClassExA(&windowClass);
    // A message target on the main thread: its messages come through the
    // same queue as the main window's.
    counter_ = CreateWindowExA(0, kCounterClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(counter_, nullptr);
    // The window service takes the window as active from here on, so focus
    // news arriving late from the display changes nothing in these tests.
    SetForegroundWindow(GetMainWindowHandle());
    DrainQueue();
  }
  void TearDown() override {
    if (IsWindow(counter_)) DestroyWindow(counter_);
    UnregisterClassA(kCounterClass, nullptr);
    RuntimeTest::TearDown();
  }
  // Deactivation as the window service reports it.
  static void Deactivate() { SendMessageA(GetMainWindowHandle(), WM_ACTIVATE, WA_INACTIVE, 0); }

  HWND counter_ = nullptr;
};

TEST_F(MessagePumpTest, DispatchesAtMostFiveMessagesPerCall) {
  // 12 messages are posted, and the calls dispatch 0 to 4, then 5 to 9, then 10 and 11.
  for (WPARAM i = 0; i < 12; ++i) PostMessageA(counter_, kCountedMessage, i, 0);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(gCounted, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(gCounted.size(), 10u);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(gCounted.size(), 12u);
  EXPECT_EQ(gCounted.back(), 11u);
}

TEST_F(MessagePumpTest, QuitEndsEveryLaterCall) {
  PostMessageA(counter_, kCountedMessage, 1, 0);
  PostQuitMessage(0);  // taken once the posted messages are
  // The quit makes the call return -1 and sets the end request. Every later call also returns -1
  // without dispatching, so message 2 is never counted.
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(GetEndRequestFlag(), 1);
  PostMessageA(counter_, kCountedMessage, 2, 0);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(gCounted, (std::vector<WPARAM>{1}));  // nothing after the quit
  int64_t blocks = MemLiveBlockCount();
  EXPECT_EQ(LibraryEnd(), 0);
  EXPECT_LE(MemLiveBlockCount(), blocks);
}

TEST_F(MessagePumpTest, ClosingTheWindowEndsTheProgram) {
  HWND window = GetMainWindowHandle();
  PostMessageA(window, WM_CLOSE, 0, 0);
  int result = 0;
  // The close may take several pumps to destroy the window, so up to ten calls are made until one
  // returns -1.
  for (int i = 0; i < 10 && result == 0; ++i) result = ProcessMessage();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_TRUE(Logged(SJIS("ウインドウが破棄されようとしています")));
  EXPECT_EQ(LibraryEnd(), 0);  // ends cleanly with the window already gone
}

TEST_F(MessagePumpTest, AnInactiveWindowWaitsUntilActiveAgain) {
  Deactivate();
  ASSERT_EQ(GetWindowActiveFlag(), 0);
  EXPECT_EQ(NeedsInactiveWait(), 1);
  std::atomic<bool> reactivated{false};
  // The flag is set before the activation is posted from another thread after 150 ms, so finding
  // it true after the call proves the call waited for reactivation.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reactivated = true;
    PostMessageA(GetMainWindowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
  });
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_TRUE(reactivated);  // the call did not return before the window was active
  EXPECT_EQ(GetWindowActiveFlag(), 1);
  other.join();
}

TEST_F(MessagePumpTest, AlwaysRunKeepsGoingWhileInactive) {
  SetAlwaysRunFlag(1);
  Deactivate();
  ASSERT_EQ(GetWindowActiveFlag(), 0);
  EXPECT_EQ(NeedsInactiveWait(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ProcessMessage(), 0);
  // With always-run set, WaitWhileInactive returns 0 at once and the window stays inactive.
  EXPECT_EQ(WaitWhileInactive(), 0);
  EXPECT_EQ(GetWindowActiveFlag(), 0);
}

TEST_F(MessagePumpTest, ActivationDuringDispatchIsActedOnAfterwardsInOrder) {
  HWND window = GetMainWindowHandle();
  PostMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  PostMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  PostMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  SetAlwaysRunFlag(1);  // so that the last change does not hold the call
  // The three changes posted before the call are dispatched within it and applied afterwards in
  // order, ending inactive with activationCount back at 0.
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(WindowState.activationCount, 0);
  EXPECT_EQ(GetWindowActiveFlag(), 0);
  PostMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(GetWindowActiveFlag(), 1);
}

// Runs on the main thread and answers Param[0] + 1, so 41 becomes 42.
int AnswerOnMainThread(MAINTHREADCALL* call) { return static_cast<int>(call->Param[0]) + 1; }

// Shared by the test and the worker: posting is set just before the worker posts its main-thread
// call, and result receives that call's return.
struct PostProbe {
  std::atomic<bool> posting{false};
  std::atomic<int> result{0};
};

void PostingTask(ASYNCLOADDATA* task) {
  int offset = 0;
  // Reads back the probe pointer that QueuePostingTask wrote at offset 0 of the task data.
  auto* probe = static_cast<PostProbe*>(ReadTaskPointer(task, &offset));
  MAINTHREADCALL call = {};
  call.Function = AnswerOnMainThread;
  call.Param[0] = 41;
  probe->posting = true;
  probe->result = PostMainThreadCall(&call);
}

void QueuePostingTask(PostProbe* probe) {
  int size = 0;
  // With a null task this call only adds the pointer's size to size, which sizes the allocation;
  // the second call writes the pointer at offset 0.
  WriteTaskPointer(nullptr, &size, probe);
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  task->Function = PostingTask;
  int offset = 0;
  WriteTaskPointer(task, &offset, probe);
  ASSERT_EQ(QueueAsyncTask(task), 0);
}

TEST_F(MessagePumpTest, ThePumpServesTheLoadingWorkersCalls) {
  PostProbe probe;
  QueuePostingTask(&probe);
  // Pumps until no task is left, at most 5000 frames of about 1 ms each.
  for (int frame = 0; frame < 5000 && GetAsyncTaskCount() > 0; ++frame) {
    ASSERT_EQ(ProcessMessage(), 0);
    SleepWrap(1);
  }
  EXPECT_EQ(GetAsyncTaskCount(), 0);
  EXPECT_EQ(probe.result, 42);
}

TEST_F(MessagePumpTest, WorkersWaitingForTheMainThreadDoNotStallTheEnd) {
  PostProbe probe;
  QueuePostingTask(&probe);
  // Waits without pumping until the worker is about to post, so only LibraryEnd can serve the
  // call.
  for (int i = 0; i < 5000 && !probe.posting; ++i) SleepWrap(1);
  ASSERT_TRUE(probe.posting);
  EXPECT_EQ(LibraryEnd(), 0);  // serves the call while it ends the workers
  EXPECT_EQ(probe.result, 42);
}

}  // namespace
