#include "runtime/core/startup.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "platform/user/window.h"
#include "runtime/core/area_services.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/runtime_lock.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"

namespace {

constexpr DWORD kLeftoverWindowWaitMs = 100;
constexpr int kLeftoverWindowTries = 20;
// A fatal stop whose shutdown has not finished by then ends the process anyway.
constexpr DWORD kErrorExitShutdownLimitMs = 3000;

struct RuntimeState {
  int initialized = 0;
  int starting = 0;
  int endRequest = 0;
  int comInitialized = 0;
  int alwaysRun = 0;
  char startupDirectory[kStartupDirectorySize] = {};
};

RuntimeState gRuntime;
std::atomic<int> gErrorExitRunning{0};

bool OnMainThread() { return GetCurrentThreadId() == WindowState.mainThreadId; }

// Only the thread that owns the window can pump its messages or destroy it,
// so a shutdown run on another thread (a fatal stop from a worker) skips
// both waits rather than wait forever.
void DrainWindowMessages() {
  if (WindowState.mainWindow == nullptr || !OnMainThread()) return;
  while (ProcessMessageCore() == 0 && !WindowState.quitFlag && !WindowState.windowDestroyedFlag) {
  }
}

void DestroyLeftoverWindow() {
  if (WindowState.className[0] == '\0' || !OnMainThread()) return;
  for (int tries = 0; tries < kLeftoverWindowTries; ++tries) {
    HWND window = FindWindowA(WindowState.className, nullptr);
    if (window == nullptr) break;
    DestroyWindow(window);
    SleepWrap(kLeftoverWindowWaitMs);
  }
}

// Ends every area in the fixed order of the table.
void RunEndSequence() {
  WindowState.endingFlag = kEndingRuntimeEnd;
  for (const EndStep& step : RuntimeAreaServices().end) step.run();
}

// A start-up that stops half way is undone whole rather than left as it
// stands: the window, its class, the loading workers, COM, input and the
// archive layer it already started would otherwise stay behind, and a
// second LibraryInit would find its own window as a running instance and
// its class already registered; the application, which exits at once on
// -1, loses nothing by the cleaner end.
int FailStartup() {
  gRuntime.starting = 0;
  RunEndSequence();
  return -1;
}

DWORD WINAPI ErrorExitWatchdog(LPVOID) {
  Sleep(kErrorExitShutdownLimitMs);
  ExitProcessWithError();
}

}  // namespace

int LibraryInit() {
  if (gRuntime.initialized) return 0;
  LockRuntime();
  int result = LibraryInitCore();
  UnlockRuntime();
  return result;
}

int LibraryInitCore() {
  if (gRuntime.initialized) return 0;
  gRuntime.starting = 1;
  gRuntime.endRequest = 0;
  for (const StartStep& step : RuntimeAreaServices().start) {
    if (!step.run()) return FailStartup();
  }
  gRuntime.starting = 0;
  return 0;
}

void MarkRuntimeStarted() {
  gRuntime.initialized = 1;
  if (GetWindowModeFlag() == 0) ForceForegroundWindow(GetMainWindowHandle(), 1);
}

void CloseRuntimeWindow() {
  gRuntime.initialized = 0;
  DrainWindowMessages();
  if (WindowState.className[0] != '\0') UnregisterClassA(WindowState.className, WindowState.instance);
  DestroyLeftoverWindow();
}

void SetStartupDirectory(const char* directory) {
  gRuntime.startupDirectory[0] = '\0';
  if (directory != nullptr && std::strlen(directory) < sizeof(gRuntime.startupDirectory)) {
    StrCopyS(gRuntime.startupDirectory, sizeof(gRuntime.startupDirectory), directory);
  }
}

int LibraryEnd() {
  if (!gRuntime.initialized) return 0;
  LockRuntime();
  LibraryEndCore();
  UnlockRuntime();
  DestroyRuntimeLock();
  return 0;
}

int LibraryEndCore() {
  if (!gRuntime.initialized) return 0;
  RunEndSequence();
  return 0;
}

int InitializeCom() {
  if (gRuntime.comInitialized) return -1;
  ErrorLogAdd(SJIS("ＣＯＭの初期化... "));
  HRESULT result = E_FAIL;
  if (DllFunctionTable.CoInitializeExFunc != nullptr) {
    result = DllFunctionTable.CoInitializeExFunc(nullptr, COINIT_MULTITHREADED);
  }
  if (SUCCEEDED(result)) {
    ErrorLogAdd(SJIS("成功しました\n"));
    gRuntime.comInitialized = 1;
    return 0;
  }
  ErrorLogAdd(SJIS("ＣＯＭの初期化に失敗しました\n"));
  return -1;
}

int TerminateCom() {
  if (!gRuntime.comInitialized) return -1;
  if (DllFunctionTable.CoUninitializeFunc != nullptr) DllFunctionTable.CoUninitializeFunc();
  ErrorLogAdd(SJIS("ＣＯＭを終了... 完了\n"));
  gRuntime.comInitialized = 0;
  return 0;
}

int IsLibraryInitialized() { return gRuntime.initialized; }
int IsLibraryStarting() { return gRuntime.starting; }
int GetEndRequestFlag() { return gRuntime.endRequest; }
void SetEndRequestFlag() { gRuntime.endRequest = 1; }
const char* GetStartupDirectory() { return gRuntime.startupDirectory; }

int SetMainWindowText(const char* text) {
  if (text == nullptr) return -1;
  std::strncpy(WindowState.caption, text, sizeof(WindowState.caption) - 1);
  WindowState.caption[sizeof(WindowState.caption) - 1] = '\0';
  if (WindowState.mainWindow != nullptr && !WindowState.windowDestroyedFlag) {
    SetWindowTextA(WindowState.mainWindow, WindowState.caption);
  }
  return 0;
}

int SetAlwaysRunFlag(int flag) {
  gRuntime.alwaysRun = flag;
  return 0;
}

int GetAlwaysRunFlag() { return gRuntime.alwaysRun; }

void ErrorExit(const char* message) {
  // A second fatal stop, on another thread or raised by the shutdown below,
  // ends the process at once.
  if (gErrorExitRunning.exchange(1) != 0) ExitProcessWithError();
  CreateThread(nullptr, 0, ErrorExitWatchdog, nullptr, 0, nullptr);
  ErrorLogAdd(message);
  ErrorLogAdd("\n");
  // While another thread holds the runtime lock it is inside start-up, the
  // pump or the end, and ending the runtime under it would pull the state
  // from beneath that thread; the process then ends without the shutdown.
  if (!IsRuntimeLockHeldByOtherThread()) LibraryEndCore();
  DestroyRuntimeLock();
  ExitProcessWithError();
}

void ErrorExitFmt(const char* format, ...) {
  char message[kErrorExitMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  ErrorExit(message);
}
