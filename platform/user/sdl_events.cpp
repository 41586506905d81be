// SDL2's events: the listeners of the other services, and the translation of
// the rest into the messages of the SDL2 window.
//
// Translated events are posted, in the order SDL2 reports them, to the queue
// of the window's thread (the main thread), so the window procedure sees them
// when the program dispatches its messages. State that calls report back
// (active window, key state, cursor position, window rectangle) changes at
// translation, before the messages are retrieved.
#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

struct Listener {
  PlatformSdlEventListener function;
  void* context;
};

std::mutex gListenerLock;
std::vector<Listener> gListeners;
thread_local bool tClaimed = false;
thread_local bool tPumping = false;

HWND TargetWindow(uint32_t windowId) {
  HWND window = PlatformGetHwndFromSdlWindowId(windowId);
  if (window != nullptr) return window;
  // Keyboard events may come without a window; they belong to the window
  // that has the focus, which is the SDL2 window when it has any.
  std::lock_guard<std::mutex> guard(State().lock);
  return windowId == 0 ? State().sdlWindow : nullptr;
}

POINT ClientOrigin(HWND window) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return origin;
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (IsKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (IsKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  if (IsKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsKeyDown(VK_XBUTTON1)) flags |= MK_XBUTTON1;
  if (IsKeyDown(VK_XBUTTON2)) flags |= MK_XBUTTON2;
  return flags;
}

LPARAM PackPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  HWND window = PlatformGetHwndFromSdlWindowId(e.windowID);
  if (window == nullptr) return;
  UserState& s = State();
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      InvalidateRect(window, nullptr, FALSE);
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The desktop placed or sized the window itself: take its word for it.
      {
        std::lock_guard<std::mutex> guard(s.lock);
        auto w = FindWindowLocked(window);
        if (!w || IsMinimizedStyle(w->style)) return;
        RECT client = ClientRectOnScreenLocked(*w);
        if (e.event == SDL_WINDOWEVENT_MOVED) {
          LONG dx = e.data1 - client.left;
          LONG dy = e.data2 - client.top;
          w->rect = {w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
          w->applied.x = e.data1;
          w->applied.y = e.data2;
        } else {
          w->rect.right += e.data1 - (client.right - client.left);
          w->rect.bottom += e.data2 - (client.bottom - client.top);
          w->applied.width = e.data1;
          w->applied.height = e.data2;
        }
      }
      NotifyGeometry(window, true);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
      bool changed = false;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        auto w = FindWindowLocked(window);
        if (!w) return;
        changed = !IsMinimizedStyle(w->style);
        w->style |= WS_MINIMIZE;
        w->applied.minimized = true;
      }
      if (changed) PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    }
    case SDL_WINDOWEVENT_RESTORED: {
      {
        std::lock_guard<std::mutex> guard(s.lock);
        auto w = FindWindowLocked(window);
        if (!w || !IsMinimizedStyle(w->style)) return;
        w->style &= ~WS_MINIMIZE;
        w->applied.minimized = false;
        w->reported = false;
      }
      NotifyGeometry(window, true);
      break;
    }
    // Activation messages are sent, as the platform sends them, not queued:
    // a program that tells activation apart from its queued messages (its
    // pump takes a queued WM_ACTIVATEAPP as the new state at once) would
    // otherwise never see the change itself.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (IsWindowVisible(window)) ActivateWindow(window, false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      bool active = false;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        active = s.active == window;
      }
      if (active) ActivateWindow(nullptr, false);
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void TranslateKey(const SDL_KeyboardEvent& e) {
  HWND window = TargetWindow(e.windowID);
  int virtualKey = 0;
  int scanCode = 0;
  bool extended = false;
  if (!KeyFromScancode(e.keysym.scancode, &virtualKey, &scanCode, &extended)) return;
  bool down = e.type == SDL_KEYDOWN;
  bool wasDown = IsKeyDown(virtualKey);
  SetKeyDown(virtualKey, down);
  if (window == nullptr) return;
  int generic = GenericVirtualKey(virtualKey);
  bool alt = IsKeyDown(VK_MENU);
  bool ctrl = IsKeyDown(VK_CONTROL);
  // Keys pressed with Alt (but not AltGr), F10 and Alt itself are system keys.
  bool system = (alt && !ctrl) || generic == VK_MENU || virtualKey == VK_F10;
  LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode) << 16) | (extended ? KF_EXTENDED_BIT : 0) |
                  (alt ? KF_ALTDOWN_BIT : 0);
  if (down) {
    if (wasDown || e.repeat) lParam |= KF_REPEAT_BIT;
  } else {
    lParam |= KF_REPEAT_BIT | KF_UP_BIT;
  }
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostMessageA(window, message, static_cast<WPARAM>(generic), lParam);
}

void TranslateText(const SDL_TextInputEvent& e) {
  HWND window = TargetWindow(e.windowID);
  if (window == nullptr) return;
  // A double-byte character arrives as its lead byte and then its trail byte.
  for (unsigned char c : PlatformUtf8ToAnsi(e.text)) PostMessageA(window, WM_CHAR, c, 1);
}

void TranslateMotion(const SDL_MouseMotionEvent& e) {
  HWND window = TargetWindow(e.windowID);
  if (window == nullptr) return;
  POINT origin = ClientOrigin(window);
  TrackCursor({origin.x + e.x, origin.y + e.y});
  PostMessageA(window, WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(e.x, e.y));
}

void TranslateButton(const SDL_MouseButtonEvent& e) {
  HWND window = TargetWindow(e.windowID);
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  int virtualKey = 0;
  UINT message = 0;
  WORD xButton = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      virtualKey = VK_LBUTTON;
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      break;
    case SDL_BUTTON_RIGHT:
      virtualKey = VK_RBUTTON;
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      break;
    case SDL_BUTTON_MIDDLE:
      virtualKey = VK_MBUTTON;
      message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
      virtualKey = e.button == SDL_BUTTON_X1 ? VK_XBUTTON1 : VK_XBUTTON2;
      message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      xButton = e.button == SDL_BUTTON_X1 ? 1 : 2;
      break;
    default:
      return;
  }
  SetKeyDown(virtualKey, down);
  if (window == nullptr) return;
  POINT origin = ClientOrigin(window);
  TrackCursor({origin.x + e.x, origin.y + e.y});
  if (down && e.clicks == 2 && message != WM_XBUTTONDOWN) {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    // Each double-click message follows its button's up message.
    if (w && (w->windowClass->style & CS_DBLCLKS)) message += 2;
  }
  WPARAM wParam = MouseKeyFlags() | (static_cast<WPARAM>(xButton) << 16);
  PostMessageA(window, message, wParam, PackPoint(e.x, e.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& e) {
  HWND window = TargetWindow(e.windowID);
  if (window == nullptr || e.y == 0) return;
  int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
  int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
  POINT origin = ClientOrigin(window);
  POINT at{origin.x + e.mouseX, origin.y + e.mouseY};
  TrackCursor(at);
  WPARAM wParam = MouseKeyFlags() | (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16);
  // The wheel message carries screen coordinates, unlike the other mouse messages.
  PostMessageA(window, WM_MOUSEWHEEL, wParam, PackPoint(at.x, at.y));
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key);
      break;
    case SDL_TEXTINPUT:
      TranslateText(e.text);
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(e.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(e.button);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(e.wheel);
      break;
    case SDL_QUIT:
      // A request to end the program (the desktop logging out, or a signal
      // where SDL2 handles the signals) closes the window.
      NoteQuitRequest();
      break;
    default:
      break;
  }
}

// Events that own memory give it back once everybody has seen them.
void ReleaseEvent(SDL_Event& e) {
  if ((e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) && e.drop.file != nullptr) {
    SDL_free(e.drop.file);
    e.drop.file = nullptr;
  }
  if (e.type == SDL_TEXTEDITING_EXT && e.editExt.text != nullptr) {
    SDL_free(e.editExt.text);
    e.editExt.text = nullptr;
  }
}

}  // namespace

void PlatformAddSdlEventListener(PlatformSdlEventListener listener, void* context) {
  std::lock_guard<std::mutex> guard(gListenerLock);
  gListeners.push_back({listener, context});
}

void PlatformRemoveSdlEventListener(PlatformSdlEventListener listener, void* context) {
  std::lock_guard<std::mutex> guard(gListenerLock);
  std::erase_if(gListeners, [&](const Listener& l) { return l.function == listener && l.context == context; });
}

void PlatformClaimCurrentSdlEvent() { tClaimed = true; }

namespace user_internal {

void PumpSdlEvents() {
  if (tPumping || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  tPumping = true;
  ApplyAllSdlStates();
  ApplyCursorState();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    std::vector<Listener> listeners;
    {
      std::lock_guard<std::mutex> guard(gListenerLock);
      listeners = gListeners;
    }
    tClaimed = false;
    for (const Listener& l : listeners) l.function(e, l.context);
    if (!tClaimed) Translate(e);
    ReleaseEvent(e);
  }
  DeliverQuitRequest();
  tPumping = false;
}

}  // namespace user_internal
