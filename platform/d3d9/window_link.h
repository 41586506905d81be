// The SDL2 window that drawing services (Direct3D and GDI presentation)
// put pixels into for an HWND.
//
// Windows belong to the window service (platform/user/sdl_bridge.h); this is
// the one place where the drawing services ask it, so that a test can hand
// them an SDL2 window of its own without going through the window service.
#pragma once

#include "platform/base/wintypes.h"

struct SDL_Window;

// The SDL2 window behind `window`, or null when it has none.
SDL_Window* PlatformDrawingWindow(HWND window);

// Test hook: makes `window` resolve to `sdlWindow` (null removes the link).
void PlatformSetTestDrawingWindow(HWND window, SDL_Window* sdlWindow);
