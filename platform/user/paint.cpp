// Painting: invalid areas, WM_PAINT, and the device contexts of windows.
#include <algorithm>

#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Zero or negative width or height is empty, so a rectangle with left equal to right covers
// nothing.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Clips the rectangle to the client area, then grows the single update rectangle to enclose it: an
// area of 0,0,10,10 plus 20,20,30,30 becomes 0,0,30,30, and a rectangle wholly outside the client
// changes nothing.
void InvalidateLocked(Window& w, const RECT* rect) {
  SIZE client = ClientSizeLocked(w);
  RECT area{0, 0, client.cx, client.cy};
  if (rect != nullptr) {
    area = {std::max(area.left, rect->left), std::max(area.top, rect->top), std::min(area.right, rect->right),
            std::min(area.bottom, rect->bottom)};
  }
  if (IsEmpty(area)) return;
  if (w.hasUpdate) {
    w.update = {std::min(w.update.left, area.left), std::min(w.update.top, area.top),
                std::max(w.update.right, area.right), std::max(w.update.bottom, area.bottom)};
  } else {
    w.update = area;
    w.hasUpdate = true;
  }
  // Waking the queue lets a thread blocked in GetMessageA see the new WM_PAINT.
  WakeLocked(*w.queue);
}

}  // namespace

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  std::lock_guard<std::mutex> guard(State().lock);
  // A null window invalidates every window, whichever thread owns it.
  if (window == nullptr) {
    for (auto& [key, w] : State().windows) InvalidateLocked(*w, nullptr);
    return TRUE;
  }
  auto w = FindWindowLocked(window);
  if (!w) return FALSE;
  InvalidateLocked(*w, rect);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w) return FALSE;
  // The area is one rectangle: it goes only when the validated part covers it.
  if (rect == nullptr || (rect->left <= w->update.left && rect->top <= w->update.top &&
                          rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
    w->hasUpdate = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w) return FALSE;
  // With no invalid area the rectangle is zeroed and FALSE returned.
  if (rect != nullptr) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  return w->hasUpdate ? TRUE : FALSE;
}

// Sends WM_PAINT straight away only for a visible window with an invalid area; the lock is
// released first because SendMessageA takes it too.
BOOL UpdateWindow(HWND window) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) return FALSE;
    if (!w->hasUpdate || !IsVisibleStyle(w->style)) return TRUE;
  }
  SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

// Taking the area here clears it, which is what stops retrieval from producing WM_PAINT again for
// this window.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) return nullptr;
    paint->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    w->hasUpdate = false;
  }
  paint->hdc = GetDC(window);
  return paint->hdc;
}

// Releases the context BeginPaint obtained; always succeeds, even with no paint structure.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint != nullptr && paint->hdc != nullptr) ReleaseDC(window, paint->hdc);
  return TRUE;
}
