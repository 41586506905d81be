/*
 * Runs the window part of the runtime against the real desktop through the RuntimeTest fixture.
 * LibraryInit must open a visible 640 x 480 client area centred on the desktop, ProcessMessage
 * must pump it, and LibraryEnd must destroy the window, free every block and log each stage in
 * Shift JIS. Further tests cover the caption used as the class name, a named mutex that refuses a
 * second copy, the char set chosen at init, mouse coordinates relative to the client area, and how
 * cursor requests reach the display count.
 */
#include "runtime/core/main_window.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "tests/support/runtime_fixture.h"

namespace {

using MainWindowTest = RuntimeTest;

TEST_F(MainWindowTest, OpensPumpsAndClosesTheWindow) {
  // Taken before LibraryInit so the end of the test can require every block allocated during the
  // run to be freed.
  int64_t blocksBefore = MemLiveBlockCount();
  ASSERT_EQ(LibraryInit(), 0);
  HWND window = GetMainWindowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindowActiveFlag(), 1);
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  EXPECT_STREQ(text, kDefaultWindowCaption);
  EXPECT_STREQ(WindowState.className, kDefaultWindowClassName);
  EXPECT_EQ(FindWindowA(kDefaultWindowClassName, nullptr), window);

  // A 640 x 480 client area; the client area starts at half of what the
  // desktop leaves beside the whole window.
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  int desktopWidth = 0;
  int desktopHeight = 0;
  GetDesktopScreenInfo(&desktopWidth, &desktopHeight, nullptr);
  RECT frame;
  GetWindowRect(window, &frame);
  const RECT& onScreen = WindowState.clientRect;
  EXPECT_EQ(onScreen.right - onScreen.left, 640);
  // clientRect holds screen coordinates: with a desktop 1920 wide and a frame 656 wide, the client
  // left is (1920 - 656) / 2 = 632.
  EXPECT_EQ(onScreen.left, (desktopWidth - (frame.right - frame.left)) / 2);
  EXPECT_EQ(onScreen.top, (desktopHeight - (frame.bottom - frame.top)) / 2);

  // With no quit or close posted, each pump returns 0.
  for (int frameIndex = 0; frameIndex < 10; ++frameIndex) ASSERT_EQ(ProcessMessage(), 0);

  ASSERT_EQ(LibraryEnd(), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindWindowA(kDefaultWindowClassName, nullptr), nullptr);
  EXPECT_EQ(MemLiveBlockCount(), blocksBefore);
  for (const char* line : {SJIS("二重起動はされていませんでした"), SJIS("ウインドウの作成に成功しました"),
                           SJIS("ウインドウを閉じようとしています"), SJIS("ソフトを終了する準備が整いました")}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

TEST_F(MainWindowTest, TheCaptionNamesTheClass) {
  // The caption set before LibraryInit also becomes the class name, so FindWindowA finds the
  // window by class and by title.
  SetMainWindowText("Board test");
  ASSERT_EQ(LibraryInit(), 0);
  EXPECT_STREQ(WindowState.className, "Board test");
  EXPECT_EQ(FindWindowA("Board test", "Board test"), GetMainWindowHandle());
}

TEST_F(MainWindowTest, ASecondCopyIsRefused) {
  SetMainWindowText("Second copy test");
  // The lock a first copy of the program holds while it runs.
  HANDLE firstCopy = CreateMutexA(nullptr, FALSE, "Second copy test");
  ASSERT_NE(firstCopy, nullptr);
  // The mutex named after the caption is already held. Init returns -1, sets the end request flag,
  // and creates no window.
  EXPECT_EQ(LibraryInit(), -1);
  EXPECT_TRUE(Logged(SJIS("二重起動されています、ソフトを終了します")));
  EXPECT_EQ(GetEndRequestFlag(), 1);
  EXPECT_EQ(GetMainWindowHandle(), nullptr);
  EXPECT_EQ(FindWindowA("Second copy test", nullptr), nullptr);

  CloseHandle(firstCopy);
  // Once the other holder closes its handle, init succeeds and takes the mutex, so a new
  // CreateMutexA reports ERROR_ALREADY_EXISTS until LibraryEnd releases it.
  ASSERT_EQ(LibraryInit(), 0);
  // Now this copy holds the lock and refuses the next.
  HANDLE next = CreateMutexA(nullptr, FALSE, "Second copy test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(next);
  LibraryEnd();
  HANDLE afterEnd = CreateMutexA(nullptr, FALSE, "Second copy test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // released at the end
  CloseHandle(afterEnd);
}

TEST_F(MainWindowTest, ShiftJisIsChosenFromTheSystemCodePage) {
  SetCharSet(kCharSetDefault);
  ASSERT_EQ(LibraryInit(), 0);
  // kCharSetDefault lets init choose from the system code page, so this expectation holds only on
  // a system whose code page is Shift JIS.
  EXPECT_EQ(GetCharSet(), kCharSetShiftJis);
  EXPECT_EQ(GetCodePage(), kCodePageShiftJis);
  // A set chosen by the application stays.
  LibraryEnd();
  SetCharSet(kCharSetKorean);
  ASSERT_EQ(LibraryInit(), 0);
  EXPECT_EQ(GetCharSet(), kCharSetKorean);
  // Restored so that later tests start from the default set.
  SetCharSet(kCharSetDefault);
}

TEST_F(MainWindowTest, MousePointIsRelativeToTheClientArea) {
  ASSERT_EQ(LibraryInit(), 0);
  const RECT& client = WindowState.clientRect;
  const struct {
    int dx, dy;
  } offsets[] = {{10, 20}, {0, 0}, {-5, -7}};
  for (const auto& o : offsets) {
    // The cursor is placed at the client origin plus an offset, and GetMousePoint must return the
    // offset itself, negative ones included.
    SetCursorPos(client.left + o.dx, client.top + o.dy);
    int x = 0;
    int y = 0;
    EXPECT_EQ(GetMousePoint(&x, &y), 0);
    EXPECT_EQ(x, o.dx);
    EXPECT_EQ(y, o.dy);
  }
  // Null outputs are accepted and still return 0.
  EXPECT_EQ(GetMousePoint(nullptr, nullptr), 0);
}

// The display count, read without changing it.
int CursorCount() {
  // ShowCursor returns the new count, so one TRUE followed by one FALSE leaves the count
  // unchanged, and the first result minus one is the current count.
  int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

TEST_F(MainWindowTest, CursorRequestsReachTheDisplayCount) {
  ASSERT_EQ(LibraryInit(), 0);
  EXPECT_GE(CursorCount(), 0);  // windowed: shown
  SetMouseCursorVisible(0);
  EXPECT_LT(CursorCount(), 0);
  while (CursorCount() < 0) ShowCursor(TRUE);  // shown again behind the runtime's back
  // The runtime compares a request with the one it stored, not with the real count, so a repeated
  // 0 is skipped even though the count was raised outside it.
  SetMouseCursorVisible(0);  // the same request changes nothing
  EXPECT_GE(CursorCount(), 0);
  SetMouseCursorVisible(-1);  // applies the stored request again
  EXPECT_LT(CursorCount(), 0);
  SetMouseCursorVisible(1);
  EXPECT_GE(CursorCount(), 0);
}

}  // namespace
