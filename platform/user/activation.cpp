// Activation and focus. The process has one active window at most, and only
// the window with an SDL2 window behind it can be it: it is what the desktop
// shows and what the keyboard reaches. Activation changes are sent to the
// window at once, both those made by calls and those that SDL2 reports
// (from inside the message retrieval that takes SDL2's events).
#include <SDL2/SDL.h>

#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace user_internal {

void ActivateWindow(HWND window, bool post) {
  UserState& s = State();
  HWND previous = nullptr;
  bool previousMinimized = false;
  bool minimized = false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (window != nullptr) {
      auto w = FindWindowLocked(window);
      if (!w || w->sdl == nullptr || w->destroying) return;
      minimized = IsMinimizedStyle(w->style);
    }
    previous = s.active;
    if (previous == window) return;
    if (auto p = FindWindowLocked(previous)) previousMinimized = IsMinimizedStyle(p->style);
    s.active = window;
    s.focus = window;
  }
  if (previous != nullptr) {
    DeliverMessage(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previousMinimized ? 1 : 0),
                   reinterpret_cast<LPARAM>(window), post);
    if (window == nullptr) DeliverMessage(previous, WM_ACTIVATEAPP, FALSE, 0, post);
  }
  if (window != nullptr) {
    if (previous == nullptr) DeliverMessage(window, WM_ACTIVATEAPP, TRUE, 0, post);
    DeliverMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0),
                   reinterpret_cast<LPARAM>(previous), post);
  }
}

}  // namespace user_internal

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().active;
}

BOOL SetForegroundWindow(HWND window) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w || w->sdl == nullptr) return FALSE;
  }
  ActivateWindow(window, false);
  BringWindowToTop(window);
  return TRUE;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(State().active);
  return w && IsOwnedByCurrentThreadLocked(*w) ? w->handle : nullptr;
}

HWND SetActiveWindow(HWND window) {
  HWND previous = GetActiveWindow();
  if (window == nullptr) {
    if (previous != nullptr) ActivateWindow(nullptr, false);
    return previous;
  }
  if (!IsWindow(window)) return nullptr;
  ActivateWindow(window, false);
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(State().focus);
  return w && IsOwnedByCurrentThreadLocked(*w) ? w->handle : nullptr;
}

HWND SetFocus(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  UserState& s = State();
  auto current = FindWindowLocked(s.focus);
  HWND previous = current && IsOwnedByCurrentThreadLocked(*current) ? current->handle : nullptr;
  if (window == nullptr) {
    s.focus = nullptr;
    return previous;
  }
  auto w = FindWindowLocked(window);
  if (!w || !IsOwnedByCurrentThreadLocked(*w)) return nullptr;
  s.focus = window;
  return previous;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

BOOL BringWindowToTop(HWND window) {
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) return FALSE;
    if (IsVisibleStyle(w->style)) sdl = w->sdl;
  }
  if (sdl != nullptr && IsProcessMainThread()) SDL_RaiseWindow(sdl);
  return TRUE;
}
