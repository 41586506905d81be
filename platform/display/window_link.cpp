/*
 * Resolves an HWND to its SDL2 drawing window. Test links are checked first; otherwise the window
 * service's lookup is read under the lock and called after the lock is released.
 */
#include "platform/display/window_link.h"

#include <map>
#include <mutex>

namespace {

std::mutex gLock;
PlatformSdlWindowLookup gLookup = nullptr;

std::map<HWND, SDL_Window*>& TestLinks() {
  static std::map<HWND, SDL_Window*> links;
  return links;
}

}  // namespace

SDL_Window* PlatformDrawingWindow(HWND window) {
  PlatformSdlWindowLookup lookup = nullptr;
  {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = TestLinks().find(window);
    if (it != TestLinks().end()) return it->second;
    lookup = gLookup;
  }
  // A null HWND, or no lookup yet, gives null.
  return window != nullptr && lookup != nullptr ? lookup(window) : nullptr;
}

void PlatformSetSdlWindowLookup(PlatformSdlWindowLookup lookup) {
  std::lock_guard<std::mutex> guard(gLock);
  gLookup = lookup;
}

void PlatformSetTestDrawingWindow(HWND window, SDL_Window* sdlWindow) {
  std::lock_guard<std::mutex> guard(gLock);
  if (sdlWindow == nullptr) {
    TestLinks().erase(window);
  } else {
    TestLinks()[window] = sdlWindow;
  }
}
