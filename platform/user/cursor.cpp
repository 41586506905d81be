// The mouse cursor: display count, shape and position.
#include <SDL2/SDL.h>

#include <mutex>

#include "platform/user/cursor.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// The one cursor shape the layer offers; any non-null value would do.
const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7F00));
constexpr WORD kArrowResource = 32512;

std::mutex gCursorLock;
int gDisplayCount = 0;  // a mouse is present, so the cursor starts shown
HCURSOR gCursor = kArrowCursor;
POINT gPosition{0, 0};
int gAppliedShown = -1;  // what SDL2 was last told

}  // namespace

namespace user_internal {

void TrackCursor(POINT screen) {
  std::lock_guard<std::mutex> guard(gCursorLock);
  gPosition = screen;
}

POINT TrackedCursor() {
  std::lock_guard<std::mutex> guard(gCursorLock);
  return gPosition;
}

void ApplyCursorState() {
  if (!IsProcessMainThread() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  int shown = 0;
  {
    std::lock_guard<std::mutex> guard(gCursorLock);
    shown = gDisplayCount >= 0 && gCursor != nullptr ? 1 : 0;
    if (shown == gAppliedShown) return;
    gAppliedShown = shown;
  }
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace user_internal

int ShowCursor(BOOL show) {
  int count = 0;
  {
    std::lock_guard<std::mutex> guard(gCursorLock);
    count = show ? ++gDisplayCount : --gDisplayCount;
  }
  ApplyCursorState();
  return count;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(gCursorLock);
    previous = gCursor;
    gCursor = cursor;
  }
  ApplyCursorState();
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(gCursorLock);
  return gCursor;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr && IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) == kArrowResource) {
    return kArrowCursor;
  }
  return nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  *point = TrackedCursor();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  TrackCursor({x, y});
  if (!IsProcessMainThread() || !SDL_WasInit(SDL_INIT_VIDEO)) return TRUE;
  SDL_Window* sdl = nullptr;
  RECT client{};
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(State().sdlWindow);
    if (w && w->sdl != nullptr) {
      sdl = w->sdl;
      client = ClientRectOnScreenLocked(*w);
    }
  }
  // Over the window, place it relative to the window, which holds even where
  // the desktop put the window elsewhere than asked.
  if (sdl != nullptr && x >= client.left && x < client.right && y >= client.top && y < client.bottom) {
    SDL_WarpMouseInWindow(sdl, x - client.left, y - client.top);
  } else {
    SDL_WarpMouseGlobal(x, y);
  }
  return TRUE;
}
