/*
 * Tests the runtime's start and end: one LibraryInit and LibraryEnd pair, a second start, a start
 * that fails and is tried again, start-ups with modules or functions hidden, full-screen sizes,
 * the error exits and the window caption. Each test starts from the windowed state that SetUp
 * prepares and is ended in TearDown, so a test that fails halfway does not leave the runtime
 * running for the next. Most checks read the text log written in the scratch directory.
 */
#include "runtime/core/startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/window.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/runtime_lock.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/screen_mode.h"
#include "tests/support/runtime_fixture.h"

namespace {

class StartupTest : public RuntimeLogTest {
 protected:
  void SetUp() override {
    // The exit tests start threads, and the threadsafe style runs each death test in a freshly
    // started copy of the test program rather than a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Start-up draws, and drawing waits while the window is inactive: other
    // test programs' windows on the display must not make it so.
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    // Hidden modules and the forced window failure are cleared both here and in TearDown, so
    // whatever a test hides does not reach the next test.
    PlatformResetHiddenModules();
    PlatformSetCreateWindowFailure(false);
    SetMainScreenSize(0, 0);
    SetAutoEmulation320x240Flag(0);
    PrepareWindowedRuntime(directory_);
  }
  void TearDown() override {
    LibraryEnd();
    PlatformResetHiddenModules();
    PlatformSetCreateWindowFailure(false);
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }
};

TEST_F(StartupTest, EndWithoutStartIsHarmless) {
  // Ending a runtime that was never started returns 0 and leaves it not started.
  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(0, IsLibraryInitialized());
}

TEST_F(StartupTest, StartsOnceAndEndsWithEveryBlockReleased) {
  // Live blocks of the debug allocator are counted before the start, so the equality at the end
  // shows that every block the runtime allocated was freed again.
  int64_t blocksBefore = MemLiveBlockCount();
  ASSERT_EQ(0, LibraryInit());
  EXPECT_EQ(1, IsLibraryInitialized());
  EXPECT_EQ(0, IsLibraryStarting());
  EXPECT_EQ(0, GetEndRequestFlag());
  HWND window = GetMainWindowHandle();
  ASSERT_NE(nullptr, window);
  EXPECT_GE(GetNowCount(), 0);
  EXPECT_GT(GetNowHiPerformanceCount(), 0);

  EXPECT_EQ(0, LibraryInit());  // a second start changes nothing
  EXPECT_EQ(window, GetMainWindowHandle());

  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(0, IsLibraryInitialized());
  EXPECT_FALSE(IsWindow(window));
  // GetNowCount gives -1 once the timer functions are gone.
  EXPECT_EQ(-1, GetNowCount());  // the timer library went with the end
  EXPECT_EQ(blocksBefore, MemLiveBlockCount());

  std::string log = Log();
  for (const char* text : {SJIS("システムの情報を出力します"), SJIS("ＣＯＭの初期化... 成功しました"),
                           SJIS("ウインドウの作成に成功しました"), SJIS("ＣＯＭを終了... 完了"), "Alloc memory dump"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }
}

TEST_F(StartupTest, FailedStartupCanBeTriedAgain) {
  PlatformSetCreateWindowFailure(true);
  EXPECT_EQ(-1, LibraryInit());
  EXPECT_EQ(0, IsLibraryInitialized());
  EXPECT_EQ(0, IsLibraryStarting());
  // A failed start leaves the end request flag at 1; the successful retry below clears it to 0.
  EXPECT_EQ(1, GetEndRequestFlag());
  EXPECT_TRUE(Logged(SJIS("ウインドウの作成に失敗しました")));
  EXPECT_EQ(-1, GetNowCount());  // what the failed start-up began is ended again

  PlatformSetCreateWindowFailure(false);
  ASSERT_EQ(0, LibraryInit());
  EXPECT_EQ(0, GetEndRequestFlag());
  EXPECT_NE(nullptr, GetMainWindowHandle());
  EXPECT_TRUE(Logged(SJIS("二重起動はされていませんでした")));
  EXPECT_TRUE(Logged(SJIS("ＣＯＭの初期化... 成功しました")));
}

TEST_F(StartupTest, MissingModulesTurnTheirFeaturesOff) {
  // d refers to the global function table, so each case's check reads the table as the start-up
  // just filled it.
  const DLLFUNCTIONS& d = DllFunctionTable;
  const struct {
    const char* module;
    const char* function;  // null hides the whole module
    bool (*featureOff)(const DLLFUNCTIONS& d);
    int startResult;
  } cases[] = {
      // Without COM started there is no DirectDraw object for the vertical
      // blank, and the graphics start fails the whole start-up.
      {"ole32.dll", nullptr, [](const DLLFUNCTIONS& d) { return d.ole32Module == nullptr && !d.CoCreateInstanceFunc; },
       -1},
      {"ole32.dll", "CoInitializeEx", [](const DLLFUNCTIONS& d) { return !d.CoInitializeExFunc; }, -1},
      {"winmm.dll", nullptr, [](const DLLFUNCTIONS&) { return GetNowCount() == -1; }, 0},
      {"winmm.dll", "timeGetTime", [](const DLLFUNCTIONS&) { return GetNowCount() == -1; }, 0},
      {"dwmapi.dll", nullptr, [](const DLLFUNCTIONS& d) { return d.DwmEnableCompositionFunc == nullptr; }, 0},
      {"User32.dll", nullptr, [](const DLLFUNCTIONS& d) { return d.WINNLSEnableIMEFunc == nullptr; }, 0},
      {"ws2_32.dll", nullptr, [](const DLLFUNCTIONS& d) { return d.socketFunc == nullptr; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + (c.function ? std::string("!") + c.function : ""));
    // The hidden set is cleared at the top of every pass, so exactly one module or function is
    // missing in each case.
    PlatformResetHiddenModules();
    if (c.function == nullptr) {
      PlatformHideModule(c.module, true);
    } else {
      PlatformHideProc(c.module, c.function, true);
    }
    ASSERT_EQ(c.startResult, LibraryInit());
    EXPECT_TRUE(c.featureOff(d));
    // Only the two ole32 cases expect -1, and for them both failure lines must be in the log.
    if (c.startResult != 0) {
      EXPECT_TRUE(Logged(SJIS("ＣＯＭの初期化に失敗しました")));
      EXPECT_TRUE(Logged(SJIS("オブジェクトの取得に失敗しました")));
    }
    // LibraryEnd returns 0 after a failed start as well as after a successful one.
    ASSERT_EQ(0, LibraryEnd());
  }
}

TEST_F(StartupTest, FullScreenWithoutAMatchingModeStartsWindowed) {
  // With a 1000 x 700 screen and full screen asked for, the start still returns 0 and the window
  // mode flag comes back as 1.
  SetMainScreenSize(1000, 700);
  ChangeWindowMode(0);
  ASSERT_EQ(0, LibraryInit());
  EXPECT_EQ(1, GetWindowModeFlag());
}

TEST_F(StartupTest, FullScreen320x240RunsAsA640x480Display) {
  SetMainScreenSize(320, 240);
  ChangeWindowMode(0);
  // The display must offer 640 x 480 at 16 bits; without it the graphics
  // start cannot change the display and the start-up fails.
  if (!CheckDisplayModeAvailable(640, 480, 16)) {
    EXPECT_EQ(-1, LibraryInit());
    EXPECT_TRUE(Logged(SJIS("画面モードの変更に失敗しました")));
    return;
  }
  ASSERT_EQ(0, LibraryInit()) << Log();
  EXPECT_EQ(0, GetWindowModeFlag());
  // Asking for 320 x 240 full screen turns the emulation flag on: the display is set to 640 x 480
  // while the drawing screen stays 320 x 240.
  EXPECT_EQ(1, GetAutoEmulation320x240Flag());
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);  // the display
  EXPECT_EQ(640, width);
  EXPECT_EQ(480, height);
  GetMainScreenSize(&width, &height);  // what is drawn to
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);
}

TEST_F(StartupTest, ErrorExitEndsTheProcessWithMinusOne) {
  // ErrorExit ends the process with -1, which the exit status reports as 255.
  EXPECT_EXIT(ErrorExit("before start-up"), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(
      {
        LibraryInit();
        ErrorExitFmt("fatal %d", 7);
      },
      ::testing::ExitedWithCode(255), "");
  std::string log = Log();
  // The log survives the child process, so the parent can read the message, with the log's line
  // end of CR LF, after the exit.
  EXPECT_NE(std::string::npos, log.find("fatal 7\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find(SJIS("ＣＯＭを終了... 完了"))) << log;  // the runtime was ended
}

TEST_F(StartupTest, ErrorExitFromAWorkerEndsTheProcess) {
  // While the main thread holds the runtime lock.
  EXPECT_EXIT(
      {
        LibraryInit();
        LockRuntime();
        std::thread worker([] { ErrorExit("from a worker"); });
        worker.join();
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_NE(std::string::npos, Log().find("from a worker\r\n"));
  // While the main thread waits for the worker with the runtime running.
  EXPECT_EXIT(
      {
        LibraryInit();
        std::thread worker([] { ErrorExit("worker alone"); });
        worker.join();
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_NE(std::string::npos, Log().find("worker alone\r\n"));
}

TEST_F(StartupTest, CaptionIsSetOnTheWindow) {
  // A caption set before the start is the one the new window gets; a later call changes the live
  // window.
  ASSERT_EQ(0, SetMainWindowText("First caption"));
  ASSERT_EQ(0, LibraryInit());
  char text[64] = {};
  GetWindowTextA(GetMainWindowHandle(), text, sizeof(text));
  EXPECT_STREQ("First caption", text);
  SetMainWindowText("Second");
  GetWindowTextA(GetMainWindowHandle(), text, sizeof(text));
  EXPECT_STREQ("Second", text);
  // A null caption is refused with -1.
  EXPECT_EQ(-1, SetMainWindowText(nullptr));
}

}  // namespace
