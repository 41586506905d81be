// Windows: creation, destruction, visibility, text and the per-window values.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Error codes that SetLastError reports for an unknown handle, an unregistered class name and an
// index outside the window's extra bytes.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorInvalidIndex = 1413;
// Size of a top-level window whose width is CW_USEDEFAULT; a child or message-only window gets 0
// by 0 instead.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The caller must hold State().lock, since this advances the shared counter. Index 0x1000 gives
// handle 0x10002 and the next gives 0x10012, so handles grow with creation order. FindWindowA,
// TopLevelWindows and DestroyWindow rely on that when they compare raw handles.
HWND NextHandleLocked() {
  // Never reused, so a stale handle stays invalid; the low bits keep handles
  // clear of small integers and of the special window values.
  uintptr_t index = State().nextWindowIndex++;
  return reinterpret_cast<HWND>((index << 4) | 0x2);
}

// An owned popup (parent set, no WS_CHILD) still counts as top-level; only children and
// message-only windows do not.
bool IsTopLevel(DWORD style, HWND parent) { return (style & WS_CHILD) == 0 && parent != HWND_MESSAGE; }

// The whole value must fit inside the class's extra bytes. With windowExtra 8, index 4 works for a
// 4-byte T (4 + 4 = 8) but fails for an 8-byte T (12 > 8). memcpy copes with unaligned indices. On
// failure *value is left as the caller set it.
template <typename T>
bool ReadExtra(const Window& w, int index, T* value) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) return false;
  std::memcpy(value, w.extra.data() + index, sizeof(T));
  return true;
}

// The read of the old value doubles as the bounds check, so nothing is written unless the range is
// valid, and previous then holds the bytes that were replaced.
template <typename T>
bool WriteExtra(Window& w, int index, T value, T* previous) {
  if (!ReadExtra(w, index, previous)) return false;
  std::memcpy(w.extra.data() + index, &value, sizeof(T));
  return true;
}

// Removes a window's record after WM_NCDESTROY; the SDL2 window goes with it.
void RemoveWindow(HWND window) {
  // The SDL2 window is detached under the lock but destroyed only after the lock is released,
  // because SDL2 calls may call back.
  SDL_Window* sdl = nullptr;
  {
    UserState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto w = FindWindowLocked(window);
    // An already removed record makes this a no-op, so a second call for the same handle does
    // nothing.
    if (!w) return;
    ForgetWindowLocked(*w);
    if (w->windowClass) --w->windowClass->windowCount;
    if (s.active == window) s.active = nullptr;
    if (s.focus == window) s.focus = nullptr;
    if (s.sdlWindow == window) s.sdlWindow = nullptr;
    sdl = w->sdl;
    w->sdl = nullptr;
    // Erasing drops only the map's reference; a caller still holding the record, such as
    // CallWindowProcedure's keep, stays valid until it returns.
    s.windows.erase(reinterpret_cast<uintptr_t>(window));
  }
  if (sdl != nullptr) SDL_DestroyWindow(sdl);
}

}  // namespace

namespace user_internal {

// The procedure is read under the lock but called without it, so it may freely call back into the
// service. An unknown handle returns 0 without calling anything, and a record with no procedure
// falls through to DefWindowProcA.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> keep;
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    keep = FindWindowLocked(window);
    if (!keep) return 0;
    proc = keep->proc;
  }
  if (proc == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return proc(window, message, wParam, lParam);
}

// Caller holds the lock. Every thread blocked in a send to this window is released with done set
// and the result left as it was, 0 unless already written, so no sender waits forever on a window
// that is gone.
void ForgetWindowLocked(const Window& w) {
  MessageQueue& q = *w.queue;
  std::erase_if(q.timers, [&](const Timer& t) { return t.window == w.handle; });
  std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == w.handle; });
  // Erasing returns the next iterator, so the loop advances only when nothing was removed.
  for (auto it = q.incoming.begin(); it != q.incoming.end();) {
    if ((*it)->window == w.handle) {
      (*it)->done = true;
      (*it)->sender->wake.notify_all();
      it = q.incoming.erase(it);
    } else {
      ++it;
    }
  }
}

// Windows already being destroyed are skipped; the result is sorted by handle, which is creation
// order.
std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<HWND> result;
  for (auto& [key, w] : State().windows) {
    if (IsTopLevel(w->style, w->parent) && !w->destroying) result.push_back(w->handle);
  }
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace user_internal

// Checks and handle allocation happen under the lock; the lock is dropped for SDL2 work. The
// record is published before WM_NCCREATE so the procedure can already use the handle. The
// procedure is then called without the lock.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  UserState& s = State();
  auto w = std::make_shared<Window>();
  bool wantSdl = false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Test hook: set through PlatformSetCreateWindowFailure.
    if (s.failCreate) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->windowClass = FindWindowClassLocked(className);
    if (!w->windowClass) {
      SetLastError(kErrorCannotFindWindowClass);
      return nullptr;
    }
    // HWND_MESSAGE is accepted as a parent; any other handle must name a live window.
    if (parent != nullptr && parent != HWND_MESSAGE && !FindWindowLocked(parent)) {
      SetLastError(kErrorInvalidWindowHandle);
      return nullptr;
    }
    w->handle = NextHandleLocked();
    // The window belongs to the calling thread's queue; timers, posted messages and sends for it
    // go there.
    w->queue = CurrentQueueLocked();
    w->proc = w->windowClass->proc;
    w->extra.assign(static_cast<size_t>(w->windowClass->windowExtra), 0);
    // Only the first top-level window of the main thread, while no SDL2-backed window exists, gets
    // a real SDL2 window.
    wantSdl = IsTopLevel(style, parent) && IsProcessMainThread() && s.sdlWindow == nullptr;
  }
  bool topLevel = IsTopLevel(style, parent);
  // A top-level CW_USEDEFAULT x places the window at the screen origin, ignoring y.
  if (topLevel && x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = topLevel ? kDefaultWidth : 0;
    height = topLevel ? kDefaultHeight : 0;
  }
  // Shown only after WM_CREATE, as ShowWindow would.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parent;
  w->instance = instance;
  w->id = reinterpret_cast<LONG_PTR>(menu);
  // An integer resource passed as the name, or null, yields empty text.
  w->text = windowName != nullptr && !IS_INTRESOURCE(windowName) ? windowName : "";
  // Negative sizes clamp to zero: x 10 with width -5 gives left 10, right 10.
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};

  // Nothing has been published yet, so a failure here leaves no record behind; only the handle
  // number is spent.
  if (wantSdl && (!EnsureSdlVideo() || !CreateSdlWindow(*w))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND handle = w->handle;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.windows[reinterpret_cast<uintptr_t>(handle)] = w;
    ++w->windowClass->windowCount;
    if (w->sdl != nullptr) s.sdlWindow = handle;
  }

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A procedure refusing WM_NCCREATE (returning 0) gets WM_NCDESTROY without WM_DESTROY, and the
  // record is removed directly.
  if (CallWindowProcedure(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    CallWindowProcedure(handle, WM_NCDESTROY, 0, 0);
    RemoveWindow(handle);
    return nullptr;
  }
  // WM_CREATE returning -1 runs the full destruction sequence, so the procedure sees WM_DESTROY
  // and WM_NCDESTROY.
  if (CallWindowProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The procedure may have called DestroyWindow on itself during WM_CREATE.
  if (!IsWindow(handle)) return nullptr;  // destroyed by its own procedure
  // The first WM_SIZE and WM_MOVE are sent before the window is shown.
  NotifyGeometry(handle, false);
  // A minimized window is shown without activation.
  if (style & WS_VISIBLE) ShowWindow(handle, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOW);
  return handle;
}

// Order: mark destroying and hide under the lock, update SDL2, send WM_DESTROY, destroy children
// and owned windows, send WM_NCDESTROY, remove the record.
BOOL DestroyWindow(HWND window) {
  UserState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return FALSE;
    }
    if (!IsOwnedByCurrentThreadLocked(*w)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A nested call during destruction, for example from the window's own WM_DESTROY, succeeds
    // without repeating any messages.
    if (w->destroying) return TRUE;
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
    // A window on its way out takes no activation messages any more.
    if (s.active == window) s.active = nullptr;
    if (s.focus == window) s.focus = nullptr;
  }
  // Hides the SDL2 window before WM_DESTROY, with the lock released.
  ApplySdlState(window);
  CallWindowProcedure(window, WM_DESTROY, 0, 0);

  // Children and owned windows go with their parent.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // parent holds either a parent or an owner, so both children and owned windows are gathered.
    // The list is taken before recursing because each recursive call erases from the map.
    for (auto& [key, w] : s.windows) {
      if (w->parent == window) owned.push_back(w->handle);
    }
  }
  // Oldest first, since handles grow with creation order.
  std::sort(owned.begin(), owned.end());
  for (HWND child : owned) {
    // DestroyWindow fails with access denied for a window owned by another thread, which leads to
    // the silent removal below.
    if (!DestroyWindow(child)) {
      // A window of another thread cannot be told; it just disappears.
      std::lock_guard<std::mutex> guard(s.lock);
      auto w = FindWindowLocked(child);
      if (w) {
        ForgetWindowLocked(*w);
        // Keeps the class's count right, since UnregisterClassA fails while windows of the class
        // exist.
        --w->windowClass->windowCount;
        s.windows.erase(reinterpret_cast<uintptr_t>(child));
      }
    }
  }
  // Sent only after every child and owned window has gone.
  CallWindowProcedure(window, WM_NCDESTROY, 0, 0);
  RemoveWindow(window);
  return TRUE;
}

// A window that is still being destroyed counts as a window until its record is removed.
BOOL IsWindow(HWND window) { return FindWindowRecord(window) != nullptr; }

BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  return w && IsVisibleStyle(w->style);
}

BOOL IsIconic(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  return w && IsMinimizedStyle(w->style);
}

HWND GetParent(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  // A message-only window reports no parent; an owned window reports its owner.
  if (!w || w->parent == HWND_MESSAGE) return nullptr;
  return w->parent;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w) return 0;
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  // The thread ID recorded on the queue of the thread that created the window.
  return w->queue->threadId;
}

// Takes the lock once for the whole scan; an integer class name matches the class atom, a string
// matches the class name.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  std::lock_guard<std::mutex> guard(State().lock);
  HWND found = nullptr;
  for (auto& [key, w] : State().windows) {
    if (!IsTopLevel(w->style, w->parent) || w->destroying) continue;
    if (className != nullptr) {
      if (IS_INTRESOURCE(className)) {
        if (w->windowClass->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) continue;
      } else if (!AnsiEqualNoCase(w->windowClass->name.c_str(), className)) {
        continue;
      }
    }
    if (windowName != nullptr && !AnsiEqualNoCase(w->text.c_str(), windowName)) continue;
    // The oldest window wins, so that the answer does not depend on hashing.
    if (found == nullptr || w->handle < found) found = w->handle;
  }
  return found;
}

// Style changes happen under the lock; messages, SDL2 updates and activation follow after it is
// released. The return value is the visibility before the call.
BOOL ShowWindow(HWND window, int command) {
  UserState& s = State();
  bool wasVisible = false;
  bool nowVisible = false;
  bool activate = false;
  bool sizeMinimized = false;
  bool sizeRestored = false;
  bool wasActive = false;
  bool isSdl = false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return FALSE;
    }
    wasVisible = IsVisibleStyle(w->style);
    bool wasMinimized = IsMinimizedStyle(w->style);
    switch (command) {
      case SW_HIDE:
        w->style &= ~WS_VISIBLE;
        break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        // WM_SIZE with SIZE_MINIMIZED is sent only on the transition into the minimized state.
        w->style |= WS_VISIBLE | WS_MINIMIZE;
        sizeMinimized = !wasMinimized;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
      case SW_SHOWDEFAULT:
      case SW_SHOWNOACTIVATE:
        // Only leaving the minimized state triggers the fresh geometry report below.
        w->style = (w->style | WS_VISIBLE) & ~WS_MINIMIZE;
        sizeRestored = wasMinimized;
        activate = command != SW_SHOWNOACTIVATE;
        break;
      case SW_SHOW:
      case SW_SHOWMAXIMIZED:
        w->style |= WS_VISIBLE;
        // No maximized state is kept; SW_SHOW on a minimized window leaves it minimized and
        // inactive.
        activate = !IsMinimizedStyle(w->style);
        break;
      case SW_SHOWNA:
        w->style |= WS_VISIBLE;
        break;
      default:
        // An unknown command changes nothing.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    nowVisible = IsVisibleStyle(w->style);
    // Wakes the owning queue so a thread waiting for messages sees the new update area.
    if (nowVisible && !wasVisible) {
      // A window that appears has everything to paint.
      SIZE client = ClientSizeLocked(*w);
      w->hasUpdate = true;
      w->update = {0, 0, client.cx, client.cy};
      WakeLocked(*w->queue);
    }
    // A hidden window keeps no invalid area.
    if (!nowVisible) w->hasUpdate = false;
    wasActive = s.active == window;
    isSdl = w->sdl != nullptr;
  }
  // WM_SHOWWINDOW is sent only when visibility actually changed.
  if (nowVisible != wasVisible) SendMessageA(window, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
  if (sizeMinimized) SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  if (sizeRestored) {
    std::shared_ptr<Window> w = FindWindowRecord(window);
    if (w) {
      std::lock_guard<std::mutex> guard(s.lock);
      // Clearing reported forces WM_SIZE and WM_MOVE even when the rectangle is unchanged, so a
      // window last told SIZE_MINIMIZED learns its real size again.
      w->reported = false;
    }
    NotifyGeometry(window, false);
  }
  ApplySdlState(window);
  // Hiding or minimizing the active window leaves no window active; activation goes only to the
  // SDL2-backed window.
  if (wasActive && (!nowVisible || sizeMinimized)) {
    ActivateWindow(nullptr, false);
  } else if (activate && isSdl) {
    ActivateWindow(window, false);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (!IsWindow(window)) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  // Goes through WM_SETTEXT so the procedure sees the change; a nonzero result means success.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w || buffer == nullptr || bufferSize <= 0) return 0;
  // At most bufferSize - 1 bytes are copied and the buffer is always terminated: text "Hello" with
  // bufferSize 4 gives "Hel" and returns 3.
  size_t n = std::min(w->text.size(), static_cast<size_t>(bufferSize - 1));
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  // Length in bytes, without the terminator.
  return w ? static_cast<int>(w->text.size()) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (!w) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return w->parent == HWND_MESSAGE ? 0 : reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // Going through LONG sign-extends, so WS_POPUP (0x80000000) comes back negative when
      // LONG_PTR is wider than LONG.
      return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
    default: {
      LONG_PTR value = 0;
      // A failed read returns 0, which a caller can tell from a stored 0 only through the last
      // error.
      if (!ReadExtra(*w, index, &value)) SetLastError(kErrorInvalidIndex);
      return value;
    }
  }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  LONG_PTR previous = 0;
  bool restyled = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
      return 0;
    }
    switch (index) {
      case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
      case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
      case GWLP_HWNDPARENT:
        previous = w->parent == HWND_MESSAGE ? 0 : reinterpret_cast<LONG_PTR>(w->parent);
        // A message-only window keeps HWND_MESSAGE and reports 0 as its previous parent.
        if (w->parent != HWND_MESSAGE) w->parent = reinterpret_cast<HWND>(value);
        break;
      case GWLP_ID:
        previous = w->id;
        w->id = value;
        break;
      case GWL_STYLE:
        previous = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        restyled = true;
        break;
      case GWL_EXSTYLE:
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        restyled = true;
        break;
      case GWLP_USERDATA:
        previous = w->userData;
        w->userData = value;
        break;
      default:
        if (!WriteExtra(*w, index, value, &previous)) {
          SetLastError(kErrorInvalidIndex);
          return 0;
        }
        break;
    }
  }
  // A new style or extended style reaches SDL2 after the lock is released; no messages are sent
  // for it.
  if (restyled) ApplySdlState(window);
  return previous;
}

// A non-negative index reads only sizeof(LONG) bytes, so with 4 extra bytes index 0 works here
// even where GetWindowLongPtrA fails for lack of room.
LONG GetWindowLongA(HWND window, int index) {
  if (index >= 0) {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    LONG value = 0;
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
    } else if (!ReadExtra(*w, index, &value)) {
      SetLastError(kErrorInvalidIndex);
    }
    return value;
  }
  // Negative indices reuse the wide form, truncated to LONG.
  return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  // Like GetWindowLongA, this writes only sizeof(LONG) bytes into the extra area.
  if (index >= 0) {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    LONG previous = 0;
    if (!w) {
      SetLastError(kErrorInvalidWindowHandle);
    } else if (!WriteExtra(*w, index, value, &previous)) {
      SetLastError(kErrorInvalidIndex);
    }
    return previous;
  }
  // Styles are 32-bit values: keep them unsigned rather than sign-extended.
  LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                               : static_cast<LONG_PTR>(value);
  return static_cast<LONG>(SetWindowLongPtrA(window, index, wide));
}

// Read under the lock at the start of every CreateWindowExA.
void PlatformSetCreateWindowFailure(bool fail) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().failCreate = fail;
}
