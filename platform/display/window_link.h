// The SDL2 window that drawing services (Direct3D and GDI presentation)
// put pixels into for an HWND.
//
// Windows belong to the window service, which hands this link the lookup of
// its windows when it makes its first SDL2 window; this is the one place
// where the drawing services ask for it, so that a test can hand them an SDL2
// window of its own without going through the window service.
#pragma once

#include "platform/base/wintypes.h"

struct SDL_Window;

// The SDL2 window behind `window`, or null when it has none.
SDL_Window* PlatformDrawingWindow(HWND window);

// The window service's lookup of the SDL2 window behind an HWND.
using PlatformSdlWindowLookup = SDL_Window* (*)(HWND window);
void PlatformSetSdlWindowLookup(PlatformSdlWindowLookup lookup);

// Test hook: makes `window` resolve to `sdlWindow` (null removes the link).
void PlatformSetTestDrawingWindow(HWND window, SDL_Window* sdlWindow);
