// The main window's procedure: turns window messages into runtime state
// (active, minimised, destroyed, quit), defers activation changes that
// arrive during the pump's dispatch to the pump, presents the screen again
// on WM_PAINT, ends the program on display changes it cannot follow, and
// hands characters, IME messages, MCI notifications and socket events to
// the areas that own them.
#include "platform/music/mci.h"
#include "platform/user/user.h"
#include "runtime/core/async_load.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/network/network_system.h"
#include "runtime/sound/music.h"
#include "runtime/sound/sound_device.h"

namespace {

// A repaint of part of the window presents at most this often.
constexpr int kPartialRepaintIntervalMs = 64;
// In full screen a pointer above this line is over the menu strip.
constexpr int kMenuStripHeight = 8;
constexpr int kUnsupportedColorBits = 24;
constexpr int kTooFewColorBits = 8;
constexpr BYTE kLineFeed = 10;
constexpr BYTE kCarriageReturn = 13;
constexpr BYTE kFirstPrintable = 0x20;

struct ControlKey {
  WPARAM virtualKey;
  unsigned char code;
};

// Editing keys arrive as key-downs and reach the character ring as the
// control bytes the key-input editor reads.
constexpr ControlKey kControlKeys[] = {
    {0x2E, 0x10},  // Delete
    {0x25, 0x1D},  // Left
    {0x27, 0x1C},  // Right
    {0x26, 0x1E},  // Up
    {0x28, 0x1F},  // Down
    {0x24, 0x1A},  // Home
    {0x23, 0x19},  // End
    {0x21, 0x17},  // Page Up
    {0x22, 0x15},  // Page Down
};

// The control characters that reach the ring as they are: Ctrl+A, Ctrl+C,
// BS, TAB, CR, 0x10, Ctrl+V, Ctrl+X and ESC.
bool IsKeptControlCharacter(WPARAM code) {
  switch (code) {
    case 1:
    case 3:
    case 8:
    case 9:
    case 13:
    case 16:
    case 22:
    case 24:
    case 27:
      return true;
    default:
      return false;
  }
}

void PostCloseOnce() {
  if (WindowState.closePostedFlag) return;
  WindowState.closePostedFlag = 1;
  PostMessageA(WindowState.mainWindow, WM_CLOSE, 0, 0);
}

void PauseEverything(bool pause) {
  int flag = pause ? 1 : 0;
  if (pause) {
    PauseAllMovies();
  } else {
    ResumeAllMovies();
  }
  PauseSoundMemAll(flag);
  PauseSoftSoundAll(flag);
}

void ActivationEntry(WPARAM wParam, int cameAsActivateApp) {
  if (!WindowState.quitFlag && !WindowState.closePostedFlag) {
    // Workers waiting for the main thread would stall the pending loads.
    DWORD pause = SystemInfo.logicalProcessors <= 1 ? 2 : 0;
    while (GetAsyncTaskCount() > 0) {
      RunMainThreadCalls();
      SleepWrap(pause);
    }
  }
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

void HandlePaint(HWND window) {
  WindowState.paintingFlag = 1;
  PAINTSTRUCT paint;
  if (BeginPaint(window, &paint) != nullptr) {
    if (WindowState.windowModeFlag && IsLibraryInitialized() && GetDrawScreen() == kDrawScreenBack) {
      int waitVSync = GetWaitVSyncFlag();
      SetWaitVSyncFlag(0);
      RECT client;
      GetClientRect(window, &client);
      bool whole = paint.rcPaint.left == client.left && paint.rcPaint.top == client.top &&
                   paint.rcPaint.right == client.right && paint.rcPaint.bottom == client.bottom;
      if (whole) {
        ScreenFlipSystem();
      } else if (!WindowState.partialPaintPending) {
        WindowState.partialPaintPending = 1;
        WindowState.lastPresentTime = GetNowCount();
      } else if (GetNowCount() - WindowState.lastPresentTime > kPartialRepaintIntervalMs) {
        ScreenFlipSystem();
        WindowState.lastPresentTime = GetNowCount();
      }
      SetWaitVSyncFlag(waitVSync);
    }
    EndPaint(window, &paint);
  }
  WindowState.paintingFlag = 0;
}

void HandleDisplayChange(WPARAM wParam, LPARAM lParam) {
  if (!WindowState.windowModeFlag || WindowState.modeChangeFlag) return;
  int bits = static_cast<int>(wParam);
  int width = LOWORD(static_cast<DWORD_PTR>(lParam));
  int height = HIWORD(static_cast<DWORD_PTR>(lParam));
  int screenWidth = 0;
  int screenHeight = 0;
  int screenBits = 0;
  GetScreenState(&screenWidth, &screenHeight, &screenBits);
  if (bits == screenBits && width == screenWidth && height == screenHeight) return;
  bool cannotFollow = !CheckRestoreGraphCallback() || bits == kUnsupportedColorBits || bits == kTooFewColorBits ||
                      width < screenWidth || height < screenHeight;
  if (cannotFollow) {
    ErrorLogAdd(SJIS("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n"));
    ErrorLogAdd(SJIS("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n"));
    PostCloseOnce();
    return;
  }
  ResumeAllMovies();
}

void HideCursorWhileHidden() {
  if (WindowState.cursorShown) return;
  SetCursor(nullptr);
  for (int step = 0; step < 1000 && ShowCursor(FALSE) >= 0; ++step) {
  }
}

}  // namespace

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
  if (active) {
    RequestIMEStateReset();
    if (windowed && IsD3DDeviceValid()) {
      EndSceneIfBegun();
      if (Direct3DDevice9_TestCooperativeLevel() != S_OK) ResetGraphicsDevice();
    }
    if (!windowed && IsLibraryInitialized()) {
      ResetGraphicsDevice();
      PauseEverything(false);
    } else if (!GetAlwaysRunFlag()) {
      PauseEverything(false);
    }
    ReacquireInputDevices();
  } else if (windowed) {
    if (!GetAlwaysRunFlag()) PauseEverything(true);
    ReacquireInputDevices();
  } else {
    ReleaseDeviceTextures();
    if (SystemInfo.osCode >= kOsCodeWindowsVista || !IsHardwareMode()) {
      ChangeDisplaySettingsA(nullptr, 0);
      ShowWindow(WindowState.mainWindow, SW_MINIMIZE);
    }
    if (GetFullScreenFlag() && GetDirectDrawObject() != nullptr) {
      EnableDesktopComposition(1);
      if (!CheckRestoreGraphCallback()) {
        ErrorLogAdd(SJIS("復元関数が登録されていないため終了します\n"));
        PostCloseOnce();
        return -1;
      }
      PauseEverything(true);
    } else {
      if (!GetAlwaysRunFlag()) PauseEverything(true);
      ReacquireInputDevices();
    }
  }
  ApplyJoypadVibration();
  return 0;
}

int UpdateClientRectOnMove(LPARAM lParam) {
  RECT client;
  if (!GetClientRect(WindowState.mainWindow, &client)) return 0;
  WindowState.clientRect.left = GET_X_LPARAM(lParam);
  WindowState.clientRect.top = GET_Y_LPARAM(lParam);
  WindowState.clientRect.right = WindowState.clientRect.left + (client.right - client.left);
  WindowState.clientRect.bottom = WindowState.clientRect.top + (client.bottom - client.top);
  if (GetDrawScreen() == kDrawScreenFront) {
    // The mask is laid over the window's place on the screen.
    int mask = GetMaskEnable();
    SetMaskEnable(0);
    SetMaskEnable(mask);
  }
  return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      ErrorLogAdd(SJIS("ウインドウが破棄されようとしています\n"));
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
      if (wParam != SIZE_MAXIMIZED) UpdateWindowLayout();
      break;
    case WM_ACTIVATE:
      ActivationEntry(wParam, 0);
      break;
    case WM_ACTIVATEAPP:
      if (wParam == 0) ActivationEntry(wParam, 1);
      break;
    case WM_PAINT:
      HandlePaint(window);
      break;
    case WM_CLOSE:
      ErrorLogAdd(SJIS("ウインドウを閉じようとしています\n"));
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
      if (!WindowState.windowModeFlag && IsHardwareMode() && GET_Y_LPARAM(lParam) < kMenuStripHeight) {
        return HTMENU;
      }
      break;
    case WM_KEYDOWN:
      for (const ControlKey& key : kControlKeys) {
        if (key.virtualKey == wParam) PushInputChar(key.code);
      }
      break;
    case WM_CHAR:
      if (wParam == kLineFeed) {
        PushInputChar(kCarriageReturn);
      } else if (wParam >= kFirstPrintable || IsKeptControlCharacter(wParam)) {
        PushInputChar(static_cast<unsigned char>(wParam));
      }
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      return HandleImeMessage(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
      // Neither the screen saver nor monitor power-off starts over the game.
      if ((wParam & 0xFFF0) == SC_MONITORPOWER || (wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
      break;
    case WM_MOVING:
      GetWindowRect(window, &WindowState.windowRect);
      if (!WindowState.windowModeFlag && lParam != 0) *reinterpret_cast<RECT*>(lParam) = WindowState.windowRect;
      break;
    case MM_MCINOTIFY:
      ProcessMciMusicNotify();
      break;
    case kWinSockMessage:
      return HandleWinSockEvent(window, message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
