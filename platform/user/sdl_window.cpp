// SDL2 video and the one SDL2 window: starting video, making the window, and
// keeping it in line with the window record.
//
// Every change to the record (text, place, size, style, visibility, the
// display mode) reaches the SDL2 window through ApplySdlState, which only
// talks to SDL2 on the main thread and only about what changed since the last
// time; changes made on other threads reach it at the main thread's next
// message retrieval.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/display/video.h"
#include "platform/display/window_link.h"
#include "platform/kernel/codepage.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

std::mutex gVideoSyncLock;
bool gVideoSynced = false;

bool HasBorder(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0; }

SdlApplied WantedLocked(const Window& w) {
  SdlApplied want;
  RECT client = ClientRectOnScreenLocked(w);
  want.x = client.left;
  want.y = client.top;
  want.width = std::max<LONG>(1, client.right - client.left);
  want.height = std::max<LONG>(1, client.bottom - client.top);
  want.bordered = HasBorder(w.style);
  want.topmost = (w.exStyle & WS_EX_TOPMOST) != 0;
  want.shown = IsVisibleStyle(w.style) && !w.destroying;
  want.minimized = IsMinimizedStyle(w.style);
  return want;
}

}  // namespace

SDL_Window* PlatformGetSdlWindow(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  return w ? w->sdl : nullptr;
}

HWND PlatformGetHwndFromSdlWindowId(uint32_t windowId) {
  if (windowId == 0) return nullptr;
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(State().sdlWindow);
  return w && w->sdlId == windowId ? w->handle : nullptr;
}

namespace user_internal {

// Video may have been started by a drawing service before the window service
// first needed it; what the window service keeps for SDL2 (the display modes,
// the screen saver and text input settings) reaches it the first time the
// window service finds it up.
bool EnsureSdlVideo() {
  if (!PlatformEnsureSdlVideo()) return false;
  std::lock_guard<std::mutex> guard(gVideoSyncLock);
  if (gVideoSynced) return true;
  gVideoSynced = true;
  RefreshDisplayModes();
  ApplyScreenSaverState();
  ApplyTextInputState();
  PlatformSetSdlWindowLookup(PlatformGetSdlWindow);
  return true;
}

bool CreateSdlWindow(Window& w) {
  SdlApplied want = WantedLocked(w);
  want.shown = false;
  want.minimized = false;
  want.ansiTitle = w.text;
  want.title = PlatformAnsiToUtf8(w.text);
  Uint32 flags = SDL_WINDOW_HIDDEN | (want.bordered ? 0 : SDL_WINDOW_BORDERLESS) |
                 (want.topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0);
  SDL_Window* sdl =
      SDL_CreateWindow(want.title.c_str(), want.x, want.y, want.width, want.height, flags | SDL_WINDOW_OPENGL);
  // Without GL the drawing services fall back to presenting through the
  // window surface, so a window without it is still worth having.
  if (sdl == nullptr) sdl = SDL_CreateWindow(want.title.c_str(), want.x, want.y, want.width, want.height, flags);
  if (sdl == nullptr) {
    std::fprintf(stderr, "window service: cannot create the window (%s)\n", SDL_GetError());
    return false;
  }
  if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) {
    // SDL2 unloads the GL driver with the last OpenGL window; a reference of
    // our own keeps it for the process, so a window made again (a screen
    // change, a second start) finds it loaded and the driver's allocations
    // stay attributable to it.
    static const bool kKeptLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)kKeptLoaded;
  }
  w.sdl = sdl;
  w.sdlId = SDL_GetWindowID(sdl);
  w.applied = want;
  return true;
}

void ApplySdlState(HWND window) {
  if (!IsProcessMainThread()) return;
  SDL_Window* sdl = nullptr;
  SdlApplied want;
  SdlApplied had;
  std::string text;
  int modeWidth = 0;
  int modeHeight = 0;
  int modeRefresh = 0;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto w = FindWindowLocked(window);
    if (!w || w->sdl == nullptr) return;
    sdl = w->sdl;
    want = WantedLocked(*w);
    want.fullscreen = want.shown && WantsFullscreen(*w, &modeWidth, &modeHeight, &modeRefresh);
    text = w->text;
    had = w->applied;
  }
  want.ansiTitle = text;
  want.title = text == had.ansiTitle ? had.title : PlatformAnsiToUtf8(text);
  if (!want.shown) want.minimized = had.minimized;  // applied once shown
  if (want.title != had.title) SDL_SetWindowTitle(sdl, want.title.c_str());
  if (want.bordered != had.bordered) SDL_SetWindowBordered(sdl, want.bordered ? SDL_TRUE : SDL_FALSE);
  if (want.topmost != had.topmost) SDL_SetWindowAlwaysOnTop(sdl, want.topmost ? SDL_TRUE : SDL_FALSE);
  if (want.fullscreen != had.fullscreen) {
    if (want.fullscreen) {
      SDL_DisplayMode mode{};
      mode.w = modeWidth;
      mode.h = modeHeight;
      mode.refresh_rate = modeRefresh;
      SDL_DisplayMode closest{};
      if (SDL_GetClosestDisplayMode(0, &mode, &closest) != nullptr) SDL_SetWindowDisplayMode(sdl, &closest);
      SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
    } else {
      SDL_SetWindowFullscreen(sdl, 0);
    }
  }
  if (!want.fullscreen) {
    if (want.width != had.width || want.height != had.height) SDL_SetWindowSize(sdl, want.width, want.height);
    if (want.x != had.x || want.y != had.y) SDL_SetWindowPosition(sdl, want.x, want.y);
  }
  if (want.shown != had.shown) {
    if (want.shown) {
      SDL_ShowWindow(sdl);
    } else {
      SDL_HideWindow(sdl);
    }
  }
  if (want.shown && want.minimized != had.minimized) {
    if (want.minimized) {
      SDL_MinimizeWindow(sdl);
    } else {
      SDL_RestoreWindow(sdl);
    }
  }
  std::lock_guard<std::mutex> guard(State().lock);
  auto w = FindWindowLocked(window);
  if (w && w->sdl == sdl) w->applied = want;
}

void ApplyAllSdlStates() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    window = State().sdlWindow;
  }
  if (window != nullptr) ApplySdlState(window);
}

}  // namespace user_internal
