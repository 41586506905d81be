// Test support for the window service: a window class whose procedure
// records what it receives, and helpers to drain and read the queue.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/user/user.h"
#include "tests/support/display_focus.h"

struct RecordedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// Every message that reaches a window of the recording class, in order.
std::vector<RecordedMessage> RecordedFor(HWND window);
// Only the given kinds of message, in order.
std::vector<UINT> RecordedKinds(HWND window, std::initializer_list<UINT> kinds);
// Windows and kinds of the given messages across all windows, in order.
std::vector<std::pair<HWND, UINT>> RecordedSequence(std::initializer_list<UINT> kinds);
void ClearRecorded();

// Lets a test answer a message itself; the default procedure handles the rest.
using MessageHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void SetMessageHandler(MessageHandler handler);

extern const char kRecordingClass[];

// Retrieves and dispatches what the calling thread's queue holds.
void DrainMessages();
// Takes (without dispatching) the queued messages of the given kinds, in
// order, and dispatches the rest. Stops at the first WM_PAINT taken.
std::vector<MSG> TakeMessages(std::initializer_list<UINT> kinds);

// A fixture that registers the recording class and leaves no window, timer,
// queued message or fault behind.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A plain message target (no SDL2 window).
  HWND CreateTarget();
  // The SDL2-backed main window (skips the test without a display).
  HWND CreateMainWindow(int clientWidth = 320, int clientHeight = 200, bool visible = true);
  std::vector<HWND> created_;
};
