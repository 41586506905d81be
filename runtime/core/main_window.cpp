#include "runtime/core/main_window.h"

#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/display.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "runtime/core/async_load.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/screen_mode.h"

WINDOWSTATE WindowState;

namespace {

constexpr DWORD kWindowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowedExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kFullScreenExStyle = WS_EX_TOPMOST;

// Creation starts from a cleared state, keeping what the application set
// before start-up.
void ResetWindowState() {
  WINDOWSTATE kept = WindowState;
  std::memset(&WindowState, 0, sizeof(WindowState));
  std::memcpy(WindowState.caption, kept.caption, sizeof(kept.caption));
  std::memcpy(WindowState.className, kept.className, sizeof(kept.className));
  WindowState.windowModeFlag = kept.windowModeFlag;
  WindowState.visibleStyleFlag = kept.visibleStyleFlag;
}

void RequestEnd() {
  WindowState.quitFlag = 1;
  SetEndRequestFlag();
}

void CopyText(char* destination, const char* source) {
  std::strncpy(destination, source, kWindowTextSize - 1);
  destination[kWindowTextSize - 1] = '\0';
}

bool RegisterMainWindowClass() {
  ErrorLogAdd(SJIS("ウインドウクラスを登録します... "));
  WNDCLASSEXA windowClass;
  std::memset(&windowClass, 0, sizeof(windowClass));
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = WindowState.instance;
  windowClass.lpszClassName = WindowState.className;
  if (RegisterClassExA(&windowClass) == 0) return false;
  ErrorLogAdd(SJIS("登録に成功しました\n"));
  return true;
}

HWND CreateTheWindow() {
  int width = 0;
  int height = 0;
  GetMainScreenSize(&width, &height);
  if (GetAutoEmulation320x240Flag()) {
    width = kDefaultScreenWidth;
    height = kDefaultScreenHeight;
  }
  if (WindowState.windowModeFlag) {
    ErrorLogAdd(SJIS("ウインドウモード起動用のウインドウを作成します\n"));
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, kWindowedStyle, FALSE, kWindowedExStyle);
    int windowWidth = rect.right - rect.left;
    int windowHeight = rect.bottom - rect.top;
    int desktopWidth = 0;
    int desktopHeight = 0;
    GetDesktopScreenInfo(&desktopWidth, &desktopHeight, nullptr);
    int x = rect.left + (desktopWidth - windowWidth) / 2;
    int y = rect.top + (desktopHeight - windowHeight) / 2;
    return CreateWindowExA(kWindowedExStyle, WindowState.className, WindowState.caption, kWindowedStyle, x, y,
                           windowWidth, windowHeight, nullptr, nullptr, WindowState.instance, nullptr);
  }
  ErrorLogAdd(SJIS("フルスクリーンモード用のウインドウを作成します\n"));
  return CreateWindowExA(kFullScreenExStyle, WindowState.className, WindowState.caption, kFullScreenStyle, 0, 0, width,
                         height, nullptr, nullptr, WindowState.instance, nullptr);
}

}  // namespace

int CreateMainWindow() {
  ResetWindowState();
  WindowState.instance = GetModuleHandleA(nullptr);
  WindowState.mainThreadId = GetCurrentThreadId();
  InitAsyncLoad(WindowState.mainThreadId);

  if (WindowState.className[0] == '\0') {
    CopyText(WindowState.className, WindowState.caption[0] != '\0' ? WindowState.caption : kDefaultWindowClassName);
  }

  ErrorLogAdd(SJIS("ソフトの二重起動検査... "));
  if (FindWindowA(WindowState.className, nullptr) != nullptr) {
    ErrorLogAdd(SJIS("二重起動されています、ソフトを終了します\n"));
    RequestEnd();
    return -1;
  }
  ErrorLogAdd(SJIS("二重起動はされていませんでした\n"));

  WindowState.creatingFlag = 1;
  bool registered = RegisterMainWindowClass();
  if (!registered) RequestEnd();
  if (WindowState.caption[0] == '\0') CopyText(WindowState.caption, kDefaultWindowCaption);

  HWND window = CreateTheWindow();
  if (window == nullptr) {
    RequestEnd();
    ErrorLogAdd(SJIS("ウインドウの作成に失敗しました\n"));
    // Leaves no class behind, so that a later start-up can register it again.
    if (registered) UnregisterClassA(WindowState.className, WindowState.instance);
    WindowState.creatingFlag = 0;
    return -1;
  }
  WindowState.mainWindow = window;
  ErrorLogAdd(SJIS("ウインドウの作成に成功しました\n"));
  ErrorLogAdd(SJIS("ウインドウを表示します\n"));
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  WindowState.closePostedFlag = 0;
  WindowState.windowDestroyedFlag = 0;
  WindowState.activeFlag = 1;
  WindowState.endingFlag = 0;
  WindowState.creatingFlag = 0;

  if (StartAsyncWorkers(SystemInfo.logicalProcessors) != 0) {
    ErrorLogAdd(SJIS("非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n"));
    RequestEnd();
    return -1;
  }
  return 0;
}

int DestroyMainWindow() {
  if (WindowState.mainWindow == nullptr || WindowState.windowDestroyedFlag) return 0;
  if (!WindowState.closePostedFlag) {
    WindowState.closePostedFlag = 1;
    PostMessageA(WindowState.mainWindow, WM_CLOSE, 0, 0);
  }
  // Only the thread that owns the window sees its messages; on any other
  // (a fatal stop from a worker) waiting here would never end.
  if (GetCurrentThreadId() == WindowState.mainThreadId) {
    while (ProcessMessageCore() == 0 && !WindowState.windowDestroyedFlag) {
    }
  }
  UnregisterClassA(WindowState.className, WindowState.instance);
  EndAsyncWorkers();
  TermAsyncLoad();
  return 0;
}

int ChangeWindowMode(int windowed) {
  ErrorLogAdd(SJIS("ChangeWindowMode実行 \n"));
  if (windowed == WindowState.windowModeFlag) return 0;
  WindowState.visibleStyleFlag = 0;
  SetWindowModeFlag(windowed);
  return 0;
}

int SetWindowModeFlag(int flag) {
  WindowState.windowModeFlag = flag;
  ErrorLogAdd(flag == 1 ? SJIS("ウインドウモードフラグが立てられました\n") : SJIS("ウインドウモードフラグが倒されました\n"));
  return 0;
}

int GetWindowModeFlag() { return WindowState.windowModeFlag; }

HWND GetMainWindowHandle() { return WindowState.mainWindow; }

int GetWindowCloseFlag() { return WindowState.closePostedFlag; }

int ForceForegroundWindow(HWND window, int topmost) {
  SetForegroundWindow(window);
  if (topmost) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
  return 0;
}

int GetDesktopScreenInfo(int* width, int* height, int* colorBits) {
  if (width != nullptr) *width = GetSystemMetrics(SM_CXSCREEN);
  if (height != nullptr) *height = GetSystemMetrics(SM_CYSCREEN);
  if (colorBits != nullptr) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    *colorBits = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? static_cast<int>(mode.dmBitsPerPel) : 32;
  }
  return 0;
}
