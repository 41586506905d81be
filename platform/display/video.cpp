#include "platform/display/video.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex gVideoLock;
int gVideoState = 0;  // 0 not tried, 1 up, -1 no display

}  // namespace

bool PlatformEnsureSdlVideo() {
  std::lock_guard<std::mutex> guard(gVideoLock);
  if (gVideoState != 0) return gVideoState > 0;
  // The program decides these itself, as it would on the desktop it was
  // written for: the last window closing is its own business, the screen
  // saver runs unless it is switched off, a full-screen window is not
  // minimised behind its back, and a click on an inactive window counts.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window service: no display (%s)\n", SDL_GetError());
    gVideoState = -1;
    return false;
  }
  // Defaults for the window's GL surface; the Direct3D service may change
  // them before the first window is made.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  gVideoState = 1;
  return true;
}
