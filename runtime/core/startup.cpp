#include "runtime/core/startup.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "platform/user/window.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/runtime_lock.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/file/archive_layer.h"
#include "runtime/file/file_access.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/image/base_image.h"
#include "runtime/image/soft_image.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"
#include "runtime/model/model_system.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/yuv_tables.h"
#include "runtime/network/network_system.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/music.h"
#include "runtime/sound/sound_device.h"

namespace {

constexpr int kUnsupportedColorBits = 24;
constexpr int kEmulatedWidth = 320;
constexpr int kEmulatedHeight = 240;
constexpr int kEmulationDisplayWidth = 640;
constexpr int kEmulationDisplayHeight = 480;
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

// Full screen needs a display mode of the screen size; without one the
// program starts windowed, except that 320 x 240 runs as a 640 x 480 display
// when hardware drawing is allowed.
void ChooseFullScreenMode() {
  int width = 0;
  int height = 0;
  GetMainScreenSize(&width, &height);
  bool found = false;
  int count = GetDisplayModeNum();
  for (int i = 0; i < count && !found; ++i) {
    DISPLAYMODEDATA mode = GetDisplayMode(i);
    found = mode.width == width && mode.height == height;
  }
  bool emulated = width == kEmulatedWidth && height == kEmulatedHeight;
  if (!found && !(emulated && GetUseHardwareFlag())) ChangeWindowMode(1);
  if (emulated && GetWindowModeFlag() == 0) {
    SetAutoEmulation320x240Flag(1);
    SetMainScreenSize(kEmulationDisplayWidth, kEmulationDisplayHeight);
  }
}

void RecordStartupDirectory() {
  char directory[kFileDirectoryBufferSize];
  gRuntime.startupDirectory[0] = '\0';
  if (FileFuncGetDir(directory) == 0 && std::strlen(directory) < sizeof(gRuntime.startupDirectory)) {
    StrCopyS(gRuntime.startupDirectory, sizeof(gRuntime.startupDirectory), directory);
  }
  if (GetLogDirectory()[0] == '\0') SetLogDirectory(gRuntime.startupDirectory);
}

bool RefusesColorDepth() {
  int desktopBits = 0;
  GetDesktopScreenInfo(nullptr, nullptr, &desktopBits);
  return (desktopBits == kUnsupportedColorBits && GetWindowModeFlag() == 1) ||
         GetScreenColorBitDepth() == kUnsupportedColorBits;
}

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

// Ends every area in the fixed order. Each end call does nothing for an
// area that was not started, so the same sequence also undoes a start-up
// that failed half way.
void RunEndSequence() {
  WindowState.endingFlag = kEndingRuntimeEnd;
  DeleteAllSoftImages();
  TermLogConsole();
  TerminateNetWork();
  StopMusic();
  TermModelSystem();
  TerminateGraphics();
  TermBaseImageSystem();
  TermSoftImageManager();
  TermMovieManager();
  TerminateInputSystem();
  TerminateDirectSound();
  FreeAcmLibrary();
  DestroyMainWindow();
  TerminateCom();
  gRuntime.initialized = 0;
  DrainWindowMessages();
  if (WindowState.className[0] != '\0') UnregisterClassA(WindowState.className, WindowState.instance);
  DestroyLeftoverWindow();
  if (gRuntime.startupDirectory[0] != '\0') FileFuncSetDir(gRuntime.startupDirectory);
  TermArchiveLayer();
  MemDumpAll();
  FreePlatformFunctions();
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

  LoadPlatformFunctions();
  if (GetWindowModeFlag() == 0) ChooseFullScreenMode();
  InitYuvTables();
  InitArchiveLayer();
  SetFileAccessFunctions(nullptr);
  RecordStartupDirectory();
  StartLog();

  if (RefusesColorDepth()) {
    ErrorLogAdd(SJIS("ケルボは２４ビットカラーモードに対応していません\n"));
    return FailStartup();
  }
  UpdatePerformanceCounterState();
  LogSystemInfo();
  SetRestoreGraphCallback(nullptr);
  InitializeCom();
  if (CreateMainWindow() == -1) return FailStartup();
  if (InitializeInputSystem() == -1) return FailStartup();
  LoadAcmLibrary();
  if (InitializeDirectSound() != 0) ErrorLogAdd(SJIS("サウンドデバイスが使えないため、音を鳴らさずに動作します\n"));
  InitBaseImageSystem();
  InitSoftImageManager();
  InitMovieManager();
  if (InitGraph() < 0) return FailStartup();
  InitCharCodeBuffer();

  gRuntime.initialized = 1;
  if (GetWindowModeFlag() == 0) ForceForegroundWindow(GetMainWindowHandle(), 1);
  InitLogConsole();
  SetDrawScreen(kDrawScreenBack);
  SetDrawScreen(kDrawScreenFront);
  InitModelSystem();
  gRuntime.starting = 0;
  return 0;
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
