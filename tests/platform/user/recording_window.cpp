/*
 * Implements the recording window support. Its one window class has a procedure that appends every
 * message to a shared log and then offers the message to the test's handler before the default
 * procedure. The log and the handler share one mutex because windows can be served on several
 * threads, and each reader copies out a filtered slice under that lock. UserTest registers the
 * class in SetUp. TearDown clears the handler, destroys the windows the test made, drains the
 * queue, unregisters the class and clears the log.
 */
#include "recording_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/display/video.h"
#include "platform/kernel/threads.h"
#include "platform/user/sdl_bridge.h"

const char kRecordingClass[] = "RecordingWindow";

namespace {

std::mutex gLock;
std::vector<RecordedMessage> gRecorded;
MessageHandler gHandler;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The handler is copied under the lock and called outside it. A handler may then send messages
  // that re-enter this procedure without blocking on gLock.
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> guard(gLock);
    gRecorded.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
    handler = gHandler;
  }
  LRESULT result = 0;
  // A handler that returns true supplies the result; false falls through to DefWindowProcA.
  if (handler && handler(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::vector<RecordedMessage> RecordedFor(HWND window) {
  std::lock_guard<std::mutex> guard(gLock);
  std::vector<RecordedMessage> result;
  for (const RecordedMessage& m : gRecorded) {
    if (m.window == window) result.push_back(m);
  }
  return result;
}

// RecordedFor takes the lock itself, so this function takes none.
std::vector<UINT> RecordedKinds(HWND window, std::initializer_list<UINT> kinds) {
  std::vector<UINT> result;
  for (const RecordedMessage& m : RecordedFor(window)) {
    if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) result.push_back(m.message);
  }
  return result;
}

std::vector<std::pair<HWND, UINT>> RecordedSequence(std::initializer_list<UINT> kinds) {
  std::lock_guard<std::mutex> guard(gLock);
  std::vector<std::pair<HWND, UINT>> result;
  for (const RecordedMessage& m : gRecorded) {
    if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) result.emplace_back(m.window, m.message);
  }
  return result;
}

void ClearRecorded() {
  std::lock_guard<std::mutex> guard(gLock);
  gRecorded.clear();
}

void SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> guard(gLock);
  gHandler = std::move(handler);
}

void DrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT has no window to dispatch to, so a quit reaching this loop is dropped.
    if (msg.message == WM_QUIT) continue;
    // Any WM_CHAR that TranslateMessage posts is picked up by this same loop.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::vector<MSG> TakeMessages(std::initializer_list<UINT> kinds) {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Messages that are asked for are kept undispatched. WM_QUIT is never dispatched, and it is
    // kept only when it is asked for.
    if (std::find(kinds.begin(), kinds.end(), msg.message) != kinds.end()) {
      taken.push_back(msg);
      // WM_PAINT comes again until the area is validated, and only when
      // nothing else is queued: once is enough.
      if (msg.message == WM_PAINT) break;
    } else if (msg.message != WM_QUIT) {
      DispatchMessageA(&msg);
    }
  }
  return taken;
}

void UserTest::SetUp() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 16;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kRecordingClass;
  // Registering fails if the class is still registered, so this also catches a missed cleanup.
  ASSERT_NE(RegisterClassExA(&wc), 0);
  // Draining comes before clearing, so leftovers from earlier work do not land in this test's log.
  DrainMessages();
  ClearRecorded();
}

void UserTest::TearDown() {
  // Clearing the handler first keeps a test's lambda, which may capture that test's locals, from
  // running during the destruction below.
  SetMessageHandler(nullptr);
  PlatformSetCreateWindowFailure(false);
  for (HWND w : created_) {
    if (IsWindow(w)) DestroyWindow(w);
  }
  DrainMessages();
  // Unregistering fails while any window of the class still exists.
  EXPECT_TRUE(UnregisterClassA(kRecordingClass, nullptr));
  ClearRecorded();
}

HWND UserTest::CreateTarget() {
  HWND w = CreateWindowExA(0, kRecordingClass, "target", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  created_.push_back(w);
  return w;
}

HWND UserTest::CreateMainWindow(int clientWidth, int clientHeight, bool visible) {
  if (!PlatformEnsureSdlVideo()) {
    ADD_FAILURE() << "no display";
    return nullptr;
  }
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
  RECT r{0, 0, clientWidth, clientHeight};
  // Grows the rectangle by the frame of this style, so the client area is exactly clientWidth by
  // clientHeight and r.left and r.top turn negative. Adding them to 100 and 50 puts the client
  // origin at (100, 50).
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  HWND w = CreateWindowExA(kExStyle, kRecordingClass, "main", kStyle | (visible ? WS_VISIBLE : 0), 100 + r.left,
                           50 + r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  created_.push_back(w);
  // Let the desktop's own events for the new window (exposure, focus) arrive.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  while (std::chrono::steady_clock::now() < until) {
    DrainMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Clears the log so tests see only messages that come after creation settles.
  ClearRecorded();
  return w;
}
