/*
 * Resolves an HWND to the SDL2 window that drawing goes to. A link registered by a test, kept in a
 * mutex-guarded map, wins over asking the window service.
 */
#include "platform/d3d9/window_link.h"

#include <map>
#include <mutex>

#include "platform/user/sdl_bridge.h"

namespace {

std::mutex gLock;
std::map<HWND, SDL_Window*>& TestLinks() {
  static std::map<HWND, SDL_Window*> links;
  return links;
}

}  // namespace

SDL_Window* PlatformDrawingWindow(HWND window) {
  {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = TestLinks().find(window);
    if (it != TestLinks().end()) return it->second;
  }
  // The lock is released before this call. A null window with no test link gives null without
  // asking the window service.
  return window != nullptr ? PlatformGetSdlWindow(window) : nullptr;
}

void PlatformSetTestDrawingWindow(HWND window, SDL_Window* sdlWindow) {
  std::lock_guard<std::mutex> guard(gLock);
  if (sdlWindow == nullptr) {
    TestLinks().erase(window);
  } else {
    TestLinks()[window] = sdlWindow;
  }
}
