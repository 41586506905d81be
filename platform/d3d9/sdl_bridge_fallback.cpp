// Stand-ins for the window service's SDL2 bridge, used only by programs that
// link no window service (the drawing tests). The window service's own
// definitions replace these wherever it is linked.
#include <SDL2/SDL.h>

#include "platform/user/sdl_bridge.h"

__attribute__((weak)) SDL_Window* PlatformGetSdlWindow(HWND) { return nullptr; }

__attribute__((weak)) bool PlatformEnsureSdlVideo() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
