// The default window procedure: what a window does with a message that its
// own procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/user/cursor.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// The title is stored under the state lock and pushed to the SDL2 window only after the lock is
// released. A null text becomes empty, and an unknown window gives FALSE.
LRESULT SetText(HWND window, LPCSTR text) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) return FALSE;
    w->text = text != nullptr ? text : "";
  }
  ApplySdlState(window);
  return TRUE;
}

LRESULT GetText(HWND window, WPARAM size, LPSTR buffer) {
  if (size == 0 || buffer == nullptr) return 0;
  // The size is clamped to the largest int before the cast, so a huge buffer size cannot turn
  // negative.
  return GetWindowTextA(window, buffer, static_cast<int>(std::min<WPARAM>(size, 0x7FFFFFFF)));
}

LRESULT SystemCommand(HWND window, WPARAM command) {
  // The low four bits are cleared before matching, so a command with any of them set still selects
  // its base action.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      SendMessageA(window, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE:
      ShowWindow(window, SW_MINIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(window, SW_RESTORE);
      break;
    default:
      // Moving, sizing, the system menu, the screen saver and monitor power
      // belong to the desktop here.
      break;
  }
  return 0;
}

HCURSOR ClassCursor(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  // Gives the cursor of the window's class, or null when the window is unknown or its class has no
  // cursor.
  return w ? w->windowClass->cursor : nullptr;
}

}  // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      // Closing destroys the window only when its own procedure passes WM_CLOSE on; a procedure
      // that handles it itself keeps the window.
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      return SetText(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
      return GetText(window, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLengthA(window);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_SYSCOMMAND:
      return SystemCommand(window, wParam);
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the window to close, as the desktop's window menu would.
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETCURSOR:
      // The class cursor is set only over the client area and only when the class has one. TRUE
      // then ends the handling, and every other case gives FALSE.
      if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
        if (HCURSOR cursor = ClassCursor(window)) {
          SetCursor(cursor);
          return TRUE;
        }
      }
      return FALSE;
    case WM_NCHITTEST:
      // Every point is reported as lying inside the client area.
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return 1;  // activate
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_NCACTIVATE:
      return TRUE;
    default:
      return 0;
  }
}
