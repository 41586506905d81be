// The main window's procedure: turns window messages into runtime state
// (active, minimised, destroyed, quit), defers activation changes that
// arrive during the pump's dispatch to the pump, presents the screen again
// on WM_PAINT, ends the program on display changes it cannot follow, and
// hands the messages other areas own (characters, IME messages, MCI
// notifications, socket events) to them.
#include "platform/user/user.h"
#include "runtime/core/area_services.h"
#include "runtime/core/async_load.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"

namespace {

// A repaint of part of the window presents at most this often.
constexpr int kPartialRepaintIntervalMs = 64;
// In full screen a pointer above this line is over the menu strip.
constexpr int kMenuStripHeight = 8;
// Display depths that end the program in HandleDisplayChange whatever the new size is.
constexpr int kUnsupportedColorBits = 24;
constexpr int kTooFewColorBits = 8;
// Posts WM_CLOSE at most once; the flag also stops ActivationEntry from draining loads once
// closing has begun.
void PostCloseOnce() {
  if (WindowState.closePostedFlag) return;
  WindowState.closePostedFlag = 1;
  PostMessageA(WindowState.mainWindow, WM_CLOSE, 0, 0);
}

void PauseEverything(bool pause) { PauseAreas(pause ? 1 : 0); }

void ActivationEntry(WPARAM wParam, int cameAsActivateApp) {
  if (!WindowState.quitFlag && !WindowState.closePostedFlag) {
    // Workers waiting for the main thread would stall the pending loads.
    DWORD pause = SystemInfo.logicalProcessors <= 1 ? 2 : 0;
    while (GetAsyncTaskCount() > 0) {
      RunMainThreadCalls();
      SleepWrap(pause);
    }
  }
  // Queued only while the pump is dispatching and not during creation; when the ring already holds
  // kActivationRingSize entries, the change is handled at once rather than dropped.
  if (WindowState.inPumpFlag && !WindowState.creatingFlag && WindowState.activationCount < kActivationRingSize) {
    ACTIVATIONENTRY& entry = WindowState.activationRing[WindowState.activationWrite];
    entry.wParam = wParam;
    entry.cameAsActivateApp = cameAsActivateApp;
    WindowState.activationWrite = (WindowState.activationWrite + 1) % kActivationRingSize;
    ++WindowState.activationCount;
    return;
  }
  HandleActivation(wParam, cameAsActivateApp);
}

// Presents without waiting for vertical sync and restores the previous setting afterwards. A
// repaint of the whole client presents at once. For partial repaints, the first only stamps the
// time, and later ones present once more than 64 ms have passed since the last stamp.
void HandlePaint(HWND window) {
  WindowState.paintingFlag = 1;
  PAINTSTRUCT paint;
  if (BeginPaint(window, &paint) != nullptr) {
    const ScreenServices& screen = Screen();
    if (WindowState.windowModeFlag && IsLibraryInitialized() && screen.drawsToBack()) {
      int waitVSync = screen.waitVSync();
      screen.setWaitVSync(0);
      RECT client;
      GetClientRect(window, &client);
      bool whole = paint.rcPaint.left == client.left && paint.rcPaint.top == client.top &&
                   paint.rcPaint.right == client.right && paint.rcPaint.bottom == client.bottom;
      if (whole) {
        screen.present();
      } else if (!WindowState.partialPaintPending) {
        WindowState.partialPaintPending = 1;
        WindowState.lastPresentTime = GetNowCount();
      } else if (GetNowCount() - WindowState.lastPresentTime > kPartialRepaintIntervalMs) {
        screen.present();
        WindowState.lastPresentTime = GetNowCount();
      }
      screen.setWaitVSync(waitVSync);
    }
    EndPaint(window, &paint);
  }
  WindowState.paintingFlag = 0;
}

// Ignored in full screen and during the runtime's own mode changes, and a message with the same
// depth and size is no change. The program closes when the screen is not restorable, the new depth
// is 24 or 8 bits, or the new desktop is smaller than the screen in either dimension. Otherwise
// areas are told the display was followed.
void HandleDisplayChange(WPARAM wParam, LPARAM lParam) {
  if (!WindowState.windowModeFlag || WindowState.modeChangeFlag) return;
  int bits = static_cast<int>(wParam);
  int width = LOWORD(static_cast<DWORD_PTR>(lParam));
  int height = HIWORD(static_cast<DWORD_PTR>(lParam));
  int screenWidth = 0;
  int screenHeight = 0;
  int screenBits = 0;
  Screen().screenState(&screenWidth, &screenHeight, &screenBits);
  if (bits == screenBits && width == screenWidth && height == screenHeight) return;
  bool cannotFollow = !Screen().restorable() || bits == kUnsupportedColorBits || bits == kTooFewColorBits ||
                      width < screenWidth || height < screenHeight;
  if (cannotFollow) {
    ErrorLogAdd(SJIS("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n"));
    ErrorLogAdd(SJIS("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n"));
    PostCloseOnce();
    return;
  }
  TellAreas(&AreaService::displayFollowed);
}

// ShowCursor keeps a display counter, and calling it with FALSE until the counter goes negative
// hides the cursor; 1000 calls bound the loop if it never falls.
void HideCursorWhileHidden() {
  if (WindowState.cursorShown) return;
  SetCursor(nullptr);
  for (int step = 0; step < 1000 && ShowCursor(FALSE) >= 0; ++step) {
  }
}

}  // namespace

// Applies an activation change; during creation only the flag is recorded. Afterwards a minimised
// window counts as inactive, and a repeat of the current state does nothing. On gaining focus, a
// windowed screen is restored if lost. An initialised full screen is restored and areas are
// unpaused; otherwise areas are unpaused unless always-run is set. On losing focus, windowed or
// non-exclusive full screen pauses unless always-run is set. Full screen marks the device lost.
// Exclusive full screen that is not restorable closes the program and returns -1.
int HandleActivation(WPARAM wParam, int) {
  int active = LOWORD(wParam) != 0 ? 1 : 0;
  if (WindowState.creatingFlag) {
    WindowState.activeFlag = active;
    return 0;
  }
  if (HIWORD(wParam) != 0) active = 0;  // minimised
  if (active == WindowState.activeFlag) return 0;
  WindowState.activeFlag = active;
  bool windowed = WindowState.windowModeFlag != 0;
  const ScreenServices& screen = Screen();
  if (active) {
    TellAreas(&AreaService::activated);
    if (windowed) screen.restoreIfLost();
    if (!windowed && IsLibraryInitialized()) {
      screen.restore();
      PauseEverything(false);
    } else if (!GetAlwaysRunFlag()) {
      PauseEverything(false);
    }
    TellAreas(&AreaService::reacquire);
  } else if (windowed) {
    if (!GetAlwaysRunFlag()) PauseEverything(true);
    TellAreas(&AreaService::reacquire);
  } else {
    screen.deviceLost();
    // On Vista or later, or when the screen reports no hardware, the desktop mode is put back and
    // the window minimised.
    if (SystemInfo.osCode >= kOsCodeWindowsVista || !screen.hardware()) {
      ChangeDisplaySettingsA(nullptr, 0);
      ShowWindow(WindowState.mainWindow, SW_MINIMIZE);
    }
    if (screen.exclusiveFullScreen()) {
      EnableDesktopComposition(1);
      if (!screen.restorable()) {
        ErrorLogAdd(SJIS("復元関数が登録されていないため終了します\n"));
        PostCloseOnce();
        return -1;
      }
      PauseEverything(true);
    } else {
      if (!GetAlwaysRunFlag()) PauseEverything(true);
      TellAreas(&AreaService::reacquire);
    }
  }
  TellAreas(&AreaService::activationServed);
  return 0;
}

// Rebuilds the client rectangle in screen coordinates from the new client origin in lParam and the
// current client size, then tells the screen. Returns 0 even when the client size cannot be read.
int UpdateClientRectOnMove(LPARAM lParam) {
  RECT client;
  if (!GetClientRect(WindowState.mainWindow, &client)) return 0;
  WindowState.clientRect.left = GET_X_LPARAM(lParam);
  WindowState.clientRect.top = GET_Y_LPARAM(lParam);
  WindowState.clientRect.right = WindowState.clientRect.left + (client.right - client.left);
  WindowState.clientRect.bottom = WindowState.clientRect.top + (client.bottom - client.top);
  Screen().windowMoved();
  return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      ErrorLogAdd(SJIS("ウインドウが破棄されようとしています\n"));
      // Sets both the quit and end-request flags so the pump and the rest of the runtime stop;
      // ActivationEntry no longer drains loads after this.
      WindowState.windowDestroyedFlag = 1;
      PostQuitMessage(0);
      WindowState.quitFlag = 1;
      SetEndRequestFlag();
      ErrorLogAdd(SJIS("ソフトを終了する準備が整いました\n"));
      break;
    case WM_MOVE:
      GetWindowRect(window, &WindowState.windowRect);
      if (WindowState.windowModeFlag && !WindowState.modeChangeFlag) UpdateClientRectOnMove(lParam);
      break;
    case WM_SIZE:
      GetWindowRect(window, &WindowState.windowRect);
      WindowState.minimizedFlag = wParam == SIZE_MINIMIZED ? 1 : 0;
      // Maximising does not relayout here, while minimise and restore do.
      if (wParam != SIZE_MAXIMIZED) UpdateWindowLayout();
      break;
    case WM_ACTIVATE:
      ActivationEntry(wParam, 0);
      break;
    case WM_ACTIVATEAPP:
      // Only deactivation of the application is forwarded; activation comes through WM_ACTIVATE.
      if (wParam == 0) ActivationEntry(wParam, 1);
      break;
    case WM_PAINT:
      HandlePaint(window);
      break;
    case WM_CLOSE:
      ErrorLogAdd(SJIS("ウインドウを閉じようとしています\n"));
      // DestroyWindow sends WM_DESTROY before it returns. endingFlag records the close only when
      // no other ending reason is set yet. Returning 0 keeps DefWindowProc from destroying the
      // window a second time.
      DestroyWindow(WindowState.mainWindow);
      if (WindowState.endingFlag == 0) WindowState.endingFlag = kEndingCloseReceived;
      return 0;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      HideCursorWhileHidden();
      break;
    case WM_DISPLAYCHANGE:
      HandleDisplayChange(wParam, lParam);
      break;
    case WM_NCHITTEST:
      // In full screen with a hardware screen, the top 8 pixels report as menu area.
      if (!WindowState.windowModeFlag && Screen().hardware() && GET_Y_LPARAM(lParam) < kMenuStripHeight) {
        return HTMENU;
      }
      break;
    case WM_SYSCOMMAND:
      // Neither the screen saver nor monitor power-off starts over the game.
      if ((wParam & 0xFFF0) == SC_MONITORPOWER || (wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
      break;
    case WM_MOVING:
      GetWindowRect(window, &WindowState.windowRect);
      // In full screen the proposed drag rectangle is overwritten with the current one, so the
      // window does not move.
      if (!WindowState.windowModeFlag && lParam != 0) *reinterpret_cast<RECT*>(lParam) = WindowState.windowRect;
      break;
    default: {
      LRESULT result = 0;
      // An area that owns the message may claim it and supply the result; unclaimed messages fall
      // through to the default procedure.
      if (AreasHandleMessage(window, message, wParam, lParam, &result)) return result;
      break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
