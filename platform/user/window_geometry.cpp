// Window geometry: frames, rectangles, coordinate conversion and moves.
//
// The window rectangle is the record's truth; the client area is that
// rectangle less a frame that follows from the style, so a style change moves
// the client edges as it does on the platform the runtime was written for.
#include <algorithm>

#include "platform/kernel/errors.h"
#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Error set when a handle names no window.
constexpr DWORD kErrorInvalidWindowHandle = 1400;

// Screen position of the parent's client origin for a child, else (0, 0).
POINT ParentOriginLocked(const Window& w) {
  // A child's rect is kept relative to its parent's client origin, and ClientRectOnScreenLocked on
  // the parent calls back here. Nested children therefore sum every ancestor's client offset up to
  // a top-level window.
  if ((w.style & WS_CHILD) == 0 || w.parent == nullptr || w.parent == HWND_MESSAGE) return {0, 0};
  auto parent = FindWindowLocked(w.parent);
  if (!parent) return {0, 0};
  RECT client = ClientRectOnScreenLocked(*parent);
  return {client.left, client.top};
}

}  // namespace

namespace user_internal {

// One frame width is chosen, in the order thick frame, dialog frame, then plain border; a client
// edge adds to whichever applies. For example, a thick-framed window with a caption and a client
// edge gets kSizeFrameWidth+kEdgeWidth on each side, and kCaptionHeight more on top.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizeFrameWidth;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = kFixedFrameWidth;
  } else if (style & WS_BORDER) {
    frame = kBorderWidth;
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += kEdgeWidth;
  RECT insets{frame, frame, frame, frame};
  // WS_CAPTION spans two style bits, and both must be set, so WS_BORDER alone adds no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
  if (menu) insets.top += kMenuHeight;
  return insets;
}

RECT ClientRectOnScreenLocked(const Window& w) {
  POINT origin = ParentOriginLocked(w);
  // Only top-level windows carry a menu bar; a child's "menu" is its id.
  bool menu = (w.style & WS_CHILD) == 0 && w.id != 0;
  RECT insets = FrameInsets(w.style, w.exStyle, menu);
  RECT r{w.rect.left + origin.x + insets.left, w.rect.top + origin.y + insets.top,
         w.rect.right + origin.x - insets.right, w.rect.bottom + origin.y - insets.bottom};
  // A window smaller than its frame gives an empty client area, not a negative one: width 4 with
  // insets of 3 each side gives left 3 and right 1, and right is raised to 3.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

SIZE ClientSizeLocked(const Window& w) {
  RECT r = ClientRectOnScreenLocked(w);
  return {r.right - r.left, r.bottom - r.top};
}

// The new client origin and size are computed and recorded under the lock, and the messages go out
// only after it is released.
void NotifyGeometry(HWND window, bool post) {
  POINT origin{};
  SIZE size{};
  bool moved = false;
  bool sized = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    // No report is made while minimized, so the values stored last are what the restored size is
    // later compared with.
    if (!w || w->destroying || IsMinimizedStyle(w->style)) return;
    RECT client = ClientRectOnScreenLocked(*w);
    if ((w->style & WS_CHILD) && w->parent != HWND_MESSAGE) {
      // A child hears of its place in its parent's client coordinates.
      POINT parent = ParentOriginLocked(*w);
      client.left -= parent.x;
      client.top -= parent.y;
    }
    origin = {client.left, client.top};
    size = ClientSizeLocked(*w);
    // The first report for a window always sends both messages, because reported starts false.
    moved = !w->reported || origin.x != w->reportedOrigin.x || origin.y != w->reportedOrigin.y;
    sized = !w->reported || size.cx != w->reportedSize.cx || size.cy != w->reportedSize.cy;
    w->reported = true;
    w->reportedOrigin = origin;
    w->reportedSize = size;
  }
  if (sized) {
    // Each coordinate is cut to 16 bits. An origin of -5 travels as 0xFFFB, which a receiver
    // reading signed words gets back as -5.
    DeliverMessage(window, WM_SIZE, SIZE_RESTORED,
                   MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)), post);
  }
  if (moved) {
    DeliverMessage(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)), post);
  }
}

}  // namespace user_internal

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Grows a client rectangle into the window rectangle that holds it. With insets of 3 on every
  // side, {0,0,100,100} becomes {-3,-3,103,103}.
  RECT insets = FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetWindowRect(HWND window, LPRECT rect) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w || rect == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  POINT origin = ParentOriginLocked(*w);
  *rect = {w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w || rect == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  SIZE size = ClientSizeLocked(*w);
  *rect = {0, 0, size.cx, size.cy};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w || point == nullptr) return FALSE;
  RECT client = ClientRectOnScreenLocked(*w);
  // The offset comes from the client rect in screen terms; ScreenToClient below subtracts the same
  // offset, so the two calls undo each other.
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w || point == nullptr) return FALSE;
  RECT client = ClientRectOnScreenLocked(*w);
  point->x -= client.left;
  point->y -= client.top;
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  bool show = false;
  bool hide = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return FALSE;
    }
    RECT r = w->rect;
    if ((flags & SWP_NOMOVE) == 0) {
      // A move alone keeps the old width and height; the size step below may then replace them.
      r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if ((flags & SWP_NOSIZE) == 0) {
      // A negative width or height becomes 0.
      r.right = r.left + std::max(width, 0);
      r.bottom = r.top + std::max(height, 0);
    }
    w->rect = r;
    if ((flags & SWP_NOZORDER) == 0) {
      // Only these two insertAfter values change anything, and all they touch is the topmost flag.
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    // Show or hide is decided under the lock and carried out after it, and only when the window's
    // visibility would actually change.
    show = (flags & SWP_SHOWWINDOW) && !IsVisibleStyle(w->style);
    hide = (flags & SWP_HIDEWINDOW) && IsVisibleStyle(w->style);
  }
  // Order after the lock: size and move messages are sent (not posted), then ApplySdlState runs,
  // then the window is shown or hidden.
  NotifyGeometry(window, false);
  ApplySdlState(window);
  if (show) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (hide) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}
