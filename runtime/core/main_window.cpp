/*
 * Sets up, runs and tears down the runtime's single top-level window, with all state kept in the
 * global WindowState. CreateMainWindow clears that state (keeping what the application chose
 * before start-up), captures the desktop, refuses a second copy through a named mutex, then
 * registers the class and creates a windowed or full-screen window; a failure part way runs
 * FailCreation so start-up can be tried again. DestroyMainWindow undoes the same steps in reverse,
 * pumping messages on the main thread until the window procedure reports the window destroyed.
 * Mode switches go through ChangeWindowMode, SetWindowModeFlag and SetWindowStyle. Cursor
 * visibility is tracked as a requested state against the state last applied to the platform's
 * ShowCursor count.
 */
#include "runtime/core/main_window.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "runtime/core/area_services.h"
#include "runtime/core/async_load.h"
#include "runtime/core/char_set.h"
#include "runtime/core/log.h"
#include "runtime/core/math_functions.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/random.h"
#include "runtime/core/startup.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"

// Zeroed at each creation except caption, class name, mode flag, visible-style flag and scale,
// which an application may set before start-up.
WINDOWSTATE WindowState;

namespace {

// Windowed and full-screen styles are shared by creation, SetWindowStyle and CentredWindowRect, so
// the frame measured by AdjustWindowRectEx is the frame actually applied.
constexpr DWORD kWindowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowedExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kFullScreenExStyle = WS_EX_TOPMOST;
constexpr WORD kProgramIconId = 32512;
// 1024 * 1024; for example 8589934592 bytes logs as 8192.00MB.
constexpr double kBytesPerMegabyte = 1048576.0;
constexpr int kEmulationDisplayWidth = 640;
constexpr int kEmulationDisplayHeight = 480;
// ShowCursor moves a display count one step per call; far more steps than
// any caller makes mean the count is not moving, so stop there.
constexpr int kMaxCursorSteps = 1000;
constexpr const char* kKernelModuleName = "Kernel32.dll";

using GlobalMemoryStatusExProc = BOOL(WINAPI*)(LPMEMORYSTATUSEX status);

// Creation starts from a cleared state, keeping what the application set
// before start-up.
void ResetWindowState() {
  // Static, so the large struct (it holds a 512-entry ring) is not copied onto the stack.
  static WINDOWSTATE kept;
  kept = WindowState;
  // Clears handles, flags, rectangles, the instance lock and the activation ring indices.
  MemFill(&WindowState, 0, sizeof(WindowState));
  MemCopy(WindowState.caption, kept.caption, sizeof(kept.caption));
  MemCopy(WindowState.className, kept.className, sizeof(kept.className));
  WindowState.windowModeFlag = kept.windowModeFlag;
  WindowState.visibleStyleFlag = kept.visibleStyleFlag;
  WindowState.scaleX = kept.scaleX;
  WindowState.scaleY = kept.scaleY;
}

// Marks both this window's quit flag and the runtime-wide end request.
void RequestEnd() {
  WindowState.quitFlag = 1;
  SetEndRequestFlag();
}

// mainThreadId is 0 after ResetWindowState until CreateMainWindow records the creating thread.
bool OnMainThread() { return GetCurrentThreadId() == WindowState.mainThreadId; }

int ScreenColorBits() {
  DEVMODEA mode;
  MemFill(&mode, 0, sizeof(mode));
  mode.dmSize = sizeof(mode);
  // Returns 0 when the current display mode cannot be read.
  return EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? static_cast<int>(mode.dmBitsPerPel) : 0;
}

// The client size of the program's screen: 640 x 480 under either 320 x 240
// emulation.
void ScreenClientSize(int* width, int* height) {
  if (Screen().emulates320x240()) {
    *width = kEmulationDisplayWidth;
    *height = kEmulationDisplayHeight;
    return;
  }
  Screen().screenSize(width, height);
}

void LogMemory() {
  double total = 0;
  double available = 0;
  GlobalMemoryStatusExProc statusEx = nullptr;
  HMODULE kernel = nullptr;
  // GlobalMemoryStatusEx is looked up at run time, and only when osCode reports Windows 2000 or
  // later.
  if (SystemInfo.osCode >= kOsCodeWindows2000) {
    kernel = LoadLibraryA(kKernelModuleName);
    if (kernel != nullptr) statusEx = reinterpret_cast<GlobalMemoryStatusExProc>(GetProcAddress(kernel, "GlobalMemoryStatusEx"));
  }
  MEMORYSTATUSEX statusLarge;
  MemFill(&statusLarge, 0, sizeof(statusLarge));
  statusLarge.dwLength = sizeof(statusLarge);
  // Falls back to GlobalMemoryStatus when the newer call is missing, fails or reports zero total
  // memory.
  if (statusEx != nullptr && statusEx(&statusLarge) && statusLarge.ullTotalPhys != 0) {
    total = static_cast<double>(statusLarge.ullTotalPhys);
    available = static_cast<double>(statusLarge.ullAvailPhys);
  } else {
    MEMORYSTATUS status;
    MemFill(&status, 0, sizeof(status));
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    total = static_cast<double>(status.dwTotalPhys);
    available = static_cast<double>(status.dwAvailPhys);
  }
  // Freed only after the last use of statusEx.
  if (kernel != nullptr) FreeLibrary(kernel);
  char line[128];
  FormatStringS(line, sizeof(line), SJIS("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB "), total / kBytesPerMegabyte,
                available / kBytesPerMegabyte);
  // The text has no line end, so under ErrorLogAdd's rules the next log text continues this line
  // without a new time stamp.
  ErrorLogAdd(line);
  FormatStringS(line, sizeof(line), "%.2fMB\n", available / kBytesPerMegabyte);
  OutputDebugStringA(line);
}

void RaiseTimerResolutionForWindow() {
  UpdatePerformanceCounterState();
  DLLFUNCTIONS& d = DllFunctionTable;
  if (d.timeGetDevCapsFunc != nullptr && d.timeBeginPeriodFunc != nullptr) {
    TIMECAPS caps;
    // Begins the finest period the device reports; LowerTimerResolution queries the caps again so
    // that it ends the same period.
    if (d.timeGetDevCapsFunc(&caps, sizeof(caps)) == TIMERR_NOERROR) d.timeBeginPeriodFunc(caps.wPeriodMin);
  }
  // The timer precision is compared only when a performance counter exists.
  if (GetPerformanceCounterAvailable()) CompareTimerPrecision();
}

void LowerTimerResolution() {
  DLLFUNCTIONS& d = DllFunctionTable;
  if (d.timeGetDevCapsFunc == nullptr || d.timeEndPeriodFunc == nullptr) return;
  TIMECAPS caps;
  if (d.timeGetDevCapsFunc(&caps, sizeof(caps)) == TIMERR_NOERROR) d.timeEndPeriodFunc(caps.wPeriodMin);
}

// The lock is named after the window class, as the class name is what one
// copy of a program shares with the next. True when another copy holds it.
bool AnotherInstanceRuns() {
  HANDLE lock = CreateMutexA(nullptr, FALSE, WindowState.className);
  // On failure nothing is stored in instanceLock, so ReleaseInstanceLock has nothing to close.
  if (lock == nullptr) return false;  // no lock to be had: let the program run
  // With an existing name CreateMutexA still returns a handle and sets ERROR_ALREADY_EXISTS; this
  // copy closes its handle, so only the first copy keeps the lock.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(lock);
    return true;
  }
  // Held open until ReleaseInstanceLock, so copies started later find the name taken.
  WindowState.instanceLock = lock;
  return false;
}

// The log may be off, as the game keeps it: whoever started this copy is
// told why it ends at once.
void TellAnotherInstanceRuns() {
  // The caption may still be empty here, since the default caption is filled in only after this
  // check.
  const char* caption = WindowState.caption[0] != '\0' ? WindowState.caption : kDefaultWindowCaption;
  MessageBoxA(nullptr, SJIS("二重起動されています、ソフトを終了します"), caption, MB_OK | MB_ICONINFORMATION);
}

void ReleaseInstanceLock() {
  if (WindowState.instanceLock == nullptr) return;
  CloseHandle(WindowState.instanceLock);
  WindowState.instanceLock = nullptr;
}

// Undoes the set-up of a creation that failed before the window existed, so
// that start-up can be tried again.
int FailCreation() {
  // Ends the runtime and releases the lock, then tells the areas the window is closed before
  // ending async loading, so state is as before creation apart from the kept settings.
  RequestEnd();
  ReleaseInstanceLock();
  TellAreas(&AreaService::windowClosed);
  TermAsyncLoad();
  WindowState.creatingFlag = 0;
  return -1;
}

bool RegisterMainWindowClass() {
  ErrorLogAdd(SJIS("ウインドウクラスを登録します... "));
  WNDCLASSEXA windowClass;
  MemFill(&windowClass, 0, sizeof(windowClass));
  windowClass.cbSize = sizeof(windowClass);
  // Redraws the whole client area whenever the window changes width or height.
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = WindowState.instance;
  windowClass.hIcon = LoadIconA(WindowState.instance, MAKEINTRESOURCEA(kProgramIconId));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WindowState.className;
  // A failure returns without the success log line; CreateMainWindow then requests the end but
  // still tries to create the window.
  if (RegisterClassExA(&windowClass) == 0) return false;
  ErrorLogAdd(SJIS("登録に成功しました\n"));
  return true;
}

// The windowed frame for a client area of the given size, centred on the
// desktop captured at creation.
RECT CentredWindowRect(int clientWidth, int clientHeight) {
  RECT rect = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&rect, kWindowedStyle, FALSE, kWindowedExStyle);
  // The frame's extent above the client area, e.g. 26 when AdjustWindowRectEx moves top from 0 to
  // -26.
  WindowState.captionHeight = -rect.top;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // Uses the desktop size captured at creation, not the live one; e.g. frame left -3, width 646 on
  // a 1920-wide desktop gives x = -3 + 637 = 634.
  int x = rect.left + (WindowState.desktopWidth - width) / 2;
  int y = rect.top + (WindowState.desktopHeight - height) / 2;
  return RECT{x, y, x + width, y + height};
}

void ScaledClientSize(int* width, int* height) {
  double scaleX = 1.0;
  double scaleY = 1.0;
  GetWindowScale(&scaleX, &scaleY);
  // E.g. a 640 x 480 screen at scale 1.5 gives 960 x 720.
  ScreenClientSize(width, height);
  *width = DoubleToInt(*width * scaleX);
  *height = DoubleToInt(*height * scaleY);
}

HWND CreateTheWindow(int clientWidth, int clientHeight) {
  if (WindowState.windowModeFlag) {
    ErrorLogAdd(SJIS("ウインドウモード起動用のウインドウを作成します\n"));
    // Only records the request; CreateMainWindow applies it later through
    // SetMouseCursorVisible(-1).
    WindowState.cursorVisibleRequest = 1;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // windowModeFlag is already set here, so the stored scale is returned rather than 1.0.
    GetWindowScale(&scaleX, &scaleY);
    RECT rect = CentredWindowRect(DoubleToInt(clientWidth * scaleX), DoubleToInt(clientHeight * scaleY));
    return CreateWindowExA(kWindowedExStyle, WindowState.className, WindowState.caption, kWindowedStyle, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                           WindowState.instance, nullptr);
  }
  ErrorLogAdd(SJIS("フルスクリーンモード用のウインドウを作成します\n"));
  WindowState.cursorVisibleRequest = 0;
  // Full screen covers the program's screen size at 0,0, which need not equal the desktop size.
  return CreateWindowExA(kFullScreenExStyle, WindowState.className, WindowState.caption, kFullScreenStyle, 0, 0,
                         clientWidth, clientHeight, nullptr, nullptr, WindowState.instance, nullptr);
}

void ReadClientRectOnScreen() {
  RECT client;
  // On failure the previous clientRect is kept.
  if (!GetClientRect(WindowState.mainWindow, &client)) return;
  POINT topLeft = {client.left, client.top};
  POINT bottomRight = {client.right, client.bottom};
  ClientToScreen(WindowState.mainWindow, &topLeft);
  ClientToScreen(WindowState.mainWindow, &bottomRight);
  // Kept in screen coordinates so GetMousePoint can turn cursor positions into client positions by
  // subtraction.
  WindowState.clientRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void StepCursorCount(bool show) {
  for (int step = 0; step < kMaxCursorSteps; ++step) {
    int count = ShowCursor(show ? TRUE : FALSE);
    // The cursor shows while the count is 0 or more; e.g. from -2 showing takes two calls, to -1
    // then 0.
    if (show ? count >= 0 : count < 0) break;
  }
}

// A window ended by an earlier start-up posted WM_QUIT as it went, and the
// pump stopped before taking it; the new window must not end on it.
void DiscardLeftoverQuit() {
  MSG message;
  // The filter range WM_QUIT..WM_QUIT removes only quit messages from this thread's queue and
  // leaves all others.
  while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace

int ChooseCharSetFromCodePage() {
  // A character set chosen earlier is left alone, as is its code page.
  if (GetCharSet() != kCharSetDefault) return 0;
  switch (GetOEMCP()) {
    case kCodePageShiftJis:
      SetCharSet(kCharSetShiftJis);
      SetCodePage(kCodePageShiftJis);
      break;
    case kCodePageGb2312:
      SetCharSet(kCharSetGb2312);
      SetCodePage(kCodePageGb2312);
      break;
    case kCodePageKorean:
      SetCharSet(kCharSetKorean);
      SetCodePage(kCodePageKorean);
      break;
    case kCodePageBig5:
      SetCharSet(kCharSetBig5);
      SetCodePage(kCodePageBig5);
      break;
    default:
      // An unlisted code page still selects the Shift-JIS set, but with code page 0.
      SetCharSet(kCharSetShiftJis);
      SetCodePage(0);
      break;
  }
  return 0;
}

int CreateMainWindow() {
  ResetWindowState();
  // Done before any window exists, so that one left over cannot end the new message loop.
  DiscardLeftoverQuit();
  WindowState.instance = GetModuleHandleA(nullptr);
  // Recorded before InitAsyncLoad, which is given this id, and before OnMainThread can be asked.
  WindowState.mainThreadId = GetCurrentThreadId();
  InitAsyncLoad(WindowState.mainThreadId);
  TellAreas(&AreaService::windowOpening);

  // Without an explicit class name, two programs with the same caption share one class name and so
  // one instance lock.
  if (WindowState.className[0] == '\0') {
    StrCopyS(WindowState.className, sizeof(WindowState.className),
             WindowState.caption[0] != '\0' ? WindowState.caption : kDefaultWindowClassName);
  }
  LogMemory();
  // Captured before the window can change the display mode; GetDesktopScreenInfo returns these
  // once the library is initialised.
  WindowState.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  WindowState.desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  WindowState.desktopColorBits = ScreenColorBits();
  int clientWidth = 0;
  int clientHeight = 0;
  ScreenClientSize(&clientWidth, &clientHeight);
  RaiseTimerResolutionForWindow();
  SeedRandom(static_cast<uint32_t>(GetNowCount()));
  // The platform keeps this setting for this process alone.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
  ChooseCharSetFromCodePage();

  ErrorLogAdd(SJIS("ソフトの二重起動検査... "));
  // Checked before the class is registered, so a refused copy leaves no class behind.
  if (AnotherInstanceRuns()) {
    ErrorLogAdd(SJIS("二重起動されています、ソフトを終了します\n"));
    TellAnotherInstanceRuns();
    return FailCreation();
  }
  ErrorLogAdd(SJIS("二重起動はされていませんでした\n"));

  // Cleared again at the end of creation or by FailCreation.
  WindowState.creatingFlag = 1;
  bool registered = RegisterMainWindowClass();
  if (!registered) RequestEnd();
  if (WindowState.caption[0] == '\0') StrCopyS(WindowState.caption, sizeof(WindowState.caption), kDefaultWindowCaption);

  HWND window = CreateTheWindow(clientWidth, clientHeight);
  if (window == nullptr) {
    ErrorLogAdd(SJIS("ウインドウの作成に失敗しました\n"));
    // Leaves no class behind, so that a later start-up can register it again.
    if (registered) UnregisterClassA(WindowState.className, WindowState.instance);
    return FailCreation();
  }
  WindowState.mainWindow = window;
  ErrorLogAdd(SJIS("ウインドウの作成に成功しました\n"));
  ErrorLogAdd(SJIS("ウインドウを表示します\n"));
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  WindowState.closePostedFlag = 0;
  WindowState.windowDestroyedFlag = 0;
  WindowState.activeFlag = 1;

  if (!WindowState.windowModeFlag) {
    ErrorLogAdd(SJIS("カーソルを不可視にしました\n"));
    SetCursor(nullptr);
  }
  ErrorLogAdd(SJIS("ＩＭＥを無効にしました\n"));
  // The IME is switched off unless some area asks for it.
  if (!AreasWantIme() && DllFunctionTable.WINNLSEnableIMEFunc != nullptr) {
    DllFunctionTable.WINNLSEnableIMEFunc(window, FALSE);
  }
  if (WindowState.windowModeFlag) ReadClientRectOnScreen();
  // -1 applies the cursor request CreateTheWindow set: shown windowed, hidden full screen.
  SetMouseCursorVisible(-1);
  WindowState.endingFlag = 0;
  BringWindowToTop(window);
  UpdateWindowLayout();
  WindowState.creatingFlag = 0;

  // One worker per logical processor; on failure the window already exists and stays for
  // DestroyMainWindow to take down.
  if (StartAsyncWorkers(SystemInfo.logicalProcessors) != 0) {
    ErrorLogAdd(SJIS("非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n"));
    RequestEnd();
    return -1;
  }
  return 0;
}

int DestroyMainWindow() {
  // Without a window there is nothing to undo, and a second call returns here once the handle was
  // cleared.
  if (WindowState.mainWindow == nullptr) return 0;
  HWND window = WindowState.mainWindow;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE);
  if (DllFunctionTable.WINNLSEnableIMEFunc != nullptr) DllFunctionTable.WINNLSEnableIMEFunc(window, TRUE);
  WindowState.cursorVisibleRequest = 1;
  // Restores the cursor the program hid, so the desktop gets it back visible.
  if (!WindowState.cursorShown) {
    StepCursorCount(true);
    PostMessageA(window, WM_SETCURSOR, 0, 0);
    WindowState.cursorShown = 1;
  }
  // closePostedFlag keeps WM_CLOSE from being posted twice across repeated calls.
  if (!WindowState.closePostedFlag) {
    WindowState.closePostedFlag = 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  // Only the thread that owns the window sees its messages; on any other
  // (a fatal stop from a worker) waiting here would never end.
  if (OnMainThread()) {
    // Runs while ProcessMessageCore returns 0 and the window procedure has not yet set
    // windowDestroyedFlag.
    while (ProcessMessageCore() == 0 && !WindowState.windowDestroyedFlag) {
    }
    // After WM_QUIT the pump takes no more messages, so WM_CLOSE was never
    // seen; the window goes now, or its class could not be registered by a
    // later start-up.
    if (!WindowState.windowDestroyedFlag && IsWindow(window)) DestroyWindow(window);
  }
  // Areas hear windowGone while async workers still run, and windowClosed only after
  // EndAsyncWorkers.
  UnregisterClassA(WindowState.className, WindowState.instance);
  TellAreas(&AreaService::windowGone);
  EndAsyncWorkers();
  TellAreas(&AreaService::windowClosed);
  TermAsyncLoad();
  LowerTimerResolution();
  ReleaseInstanceLock();
  // The handle stays set when the window was not seen to be destroyed, e.g. when called from a
  // worker thread.
  if (WindowState.windowDestroyedFlag) WindowState.mainWindow = nullptr;
  return 0;
}

int ChangeWindowMode(int windowed) {
  ErrorLogAdd(SJIS("ChangeWindowMode実行 \n"));
  // Asking for the current mode does nothing, not even the Screen calls.
  if (windowed == WindowState.windowModeFlag) return 0;
  // Only a switch to full screen with a live window can be refused by the screen.
  if (!windowed && WindowState.mainWindow != nullptr && !Screen().prepareFullScreen()) return -1;
  // Set so that UpdateWindowLayout does not apply the style a second time.
  WindowState.visibleStyleFlag = 1;
  SetWindowModeFlag(windowed);
  // Before the window exists only the flag changes; creation then uses it.
  if (WindowState.mainWindow == nullptr) return 0;
  // Raised only while the style change and the screen's follow-up run.
  WindowState.modeChangeFlag = 1;
  SetWindowStyle();
  int result = Screen().followWindowMode();
  WindowState.modeChangeFlag = 0;
  return result;
}

int SetWindowModeFlag(int flag) {
  WindowState.windowModeFlag = flag;
  ErrorLogAdd(flag == 1 ? SJIS("ウインドウモードフラグが立てられました\n") : SJIS("ウインドウモードフラグが倒されました\n"));
  return 0;
}

int SetWindowStyle() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr) return 0;
  if (WindowState.windowModeFlag) {
    ErrorLogAdd(SJIS("ウインドウスタイルをウインドウモード用に変更します... "));
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(kWindowedExStyle));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kWindowedStyle));
    int width = 0;
    int height = 0;
    ScaledClientSize(&width, &height);
    RECT rect = CentredWindowRect(width, height);
    int windowWidth = rect.right - rect.left;
    int windowHeight = rect.bottom - rect.top;
    // The first call also takes the window out of the topmost band full screen put it in; the
    // second repositions without touching the z-order.
    SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, windowWidth, windowHeight, 0);
    SetWindowPos(window, nullptr, rect.left, rect.top, windowWidth, windowHeight, SWP_NOZORDER);
    ReadClientRectOnScreen();
    // A client area that would start off the desktop is moved back on it.
    int dx = WindowState.clientRect.left < 0 ? -WindowState.clientRect.left : 0;
    int dy = WindowState.clientRect.top < 0 ? -WindowState.clientRect.top : 0;
    if (dx != 0 || dy != 0) {
      SetWindowPos(window, nullptr, rect.left + dx, rect.top + dy, windowWidth, windowHeight, SWP_NOZORDER);
      ReadClientRectOnScreen();
    }
    SetMouseCursorVisible(1);
    ErrorLogAdd(SJIS("完了\n"));
  } else {
    ErrorLogAdd(SJIS("ウインドウスタイルをフルスクリーンモード用に変更します... "));
    int width = 0;
    int height = 0;
    ScreenClientSize(&width, &height);
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(kFullScreenExStyle));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
    // Full screen the client area starts at the screen origin.
    WindowState.clientRect = RECT{0, 0, width, height};
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // SWP_NOREDRAW is used because the window was just shown and updated.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, width, height, SWP_NOREDRAW);
    SetMouseCursorVisible(0);
    ErrorLogAdd(SJIS("完了\n"));
  }
  SetActiveWindow(window);
  PostMessageA(window, WM_SETCURSOR, 0, 0);
  return 0;
}

int UpdateWindowLayout() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr) return 0;
  int width = 0;
  int height = 0;
  if (WindowState.windowModeFlag) {
    ScaledClientSize(&width, &height);
  } else {
    ScreenClientSize(&width, &height);
  }
  RECT windowRect;
  RECT client;
  GetWindowRect(window, &windowRect);
  if (!GetClientRect(window, &client)) return 0;
  // The client size before the move; clientRect gets this size, not the target size.
  int currentWidth = client.right - client.left;
  int currentHeight = client.bottom - client.top;
  WindowState.windowRect = windowRect;
  WindowState.clientRect.right = WindowState.clientRect.left + currentWidth;
  WindowState.clientRect.bottom = WindowState.clientRect.top + currentHeight;
  // Only the outer size changes, by the gap between the wanted and current client size; e.g. want
  // 640 x 480, client 630 x 470, window 646 x 509 gives 656 x 519.
  MoveWindow(window, windowRect.left, windowRect.top, windowRect.right - windowRect.left + (width - currentWidth),
             windowRect.bottom - windowRect.top + (height - currentHeight), TRUE);
  // ResetWindowState keeps this flag, so the windowed style is applied here only if it was not set
  // before start-up.
  if (WindowState.windowModeFlag && !WindowState.visibleStyleFlag) {
    WindowState.visibleStyleFlag = 1;
    SetWindowStyle();
  }
  return 0;
}

int ForceForegroundWindow(HWND window, int topmost) {
  DWORD ownThread = GetWindowThreadProcessId(window, nullptr);
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // Joins the window's thread to the foreground thread's input so SetForegroundWindow is let
  // through.
  AttachThreadInput(ownThread, foregroundThread, TRUE);
  DWORD timeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  // The foreground lock timeout is zeroed only for the SetForegroundWindow call, then the value
  // read before is put back.
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  SetForegroundWindow(window);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<uintptr_t>(timeout)), 0);
  AttachThreadInput(ownThread, foregroundThread, FALSE);
  if (topmost) {
    // Makes WindowState.mainWindow topmost, whichever window was brought forward.
    SetWindowPos(WindowState.mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
  }
  return 0;
}

int SetMouseCursorVisible(int flag) {
  if (flag != -1) {
    WindowState.cursorVisibleRequest = flag;
    // An unchanged request returns early; -1 skips this check and always steps the count.
    if (WindowState.cursorVisibleRequest == WindowState.cursorShown) return 0;
  }
  bool show = WindowState.cursorVisibleRequest != 0;
  StepCursorCount(show);
  if (WindowState.mainWindow != nullptr) PostMessageA(WindowState.mainWindow, WM_SETCURSOR, 0, 0);
  WindowState.cursorShown = show ? 1 : 0;
  return 0;
}

double GetWindowScale(double* x, double* y) {
  // Non-positive scales are repaired in the state itself, not just in the returned values.
  if (WindowState.scaleX <= 0) WindowState.scaleX = 1.0;
  if (WindowState.scaleY <= 0) WindowState.scaleY = 1.0;
  // Full screen always reports 1.0 whatever is stored.
  if (!WindowState.windowModeFlag) {
    if (x != nullptr) *x = 1.0;
    if (y != nullptr) *y = 1.0;
    return 1.0;
  }
  if (x != nullptr) *x = WindowState.scaleX;
  if (y != nullptr) *y = WindowState.scaleY;
  return WindowState.scaleX;
}

int GetMousePoint(int* x, int* y) {
  POINT point = {0, 0};
  GetCursorPos(&point);
  int outX = point.x;
  int outY = point.y;
  if (WindowState.windowModeFlag) {
    double scaleX = 1.0;
    double scaleY = 1.0;
    GetWindowScale(&scaleX, &scaleY);
    // Client-relative and unscaled; e.g. cursor x 1000, client left 600, scale 2 gives 200. Full
    // screen the raw screen position is returned.
    outX = DoubleToInt((point.x - WindowState.clientRect.left) / scaleX);
    outY = DoubleToInt((point.y - WindowState.clientRect.top) / scaleY);
  }
  if (x != nullptr) *x = outX;
  if (y != nullptr) *y = outY;
  return 0;
}

int GetDesktopScreenInfo(int* width, int* height, int* colorBits) {
  // Before initialisation the live desktop is read, afterwards the values captured at creation.
  bool captured = IsLibraryInitialized() != 0;
  if (width != nullptr) *width = captured ? WindowState.desktopWidth : GetSystemMetrics(SM_CXSCREEN);
  if (height != nullptr) *height = captured ? WindowState.desktopHeight : GetSystemMetrics(SM_CYSCREEN);
  if (colorBits != nullptr) *colorBits = captured ? WindowState.desktopColorBits : ScreenColorBits();
  return 0;
}

int EnableDesktopComposition(int enable) {
  int disabled = enable ? 0 : 1;
  // A repeated request is skipped.
  if (WindowState.compositionDisabled == disabled) return 0;
  if (DllFunctionTable.DwmEnableCompositionFunc != nullptr) {
    DllFunctionTable.DwmEnableCompositionFunc(enable ? 1 : 0);
  }
  // The requested state is recorded even where the composition call does not exist.
  WindowState.compositionDisabled = disabled;
  return 0;
}

HWND GetMainWindowHandle() { return WindowState.mainWindow; }
HWND GetDrawTargetWindow() { return WindowState.mainWindow; }
int GetWindowModeFlag() { return WindowState.windowModeFlag; }
int GetWindowActiveFlag() { return WindowState.activeFlag; }
int GetWindowCloseFlag() { return WindowState.closePostedFlag; }
