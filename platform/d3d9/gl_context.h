// The OpenGL 3.3 core context that a device owns on its SDL2 window.
#pragma once

#include <SDL2/SDL.h>

// Makes a 3.3 core context on `window` (created with SDL_WINDOW_OPENGL) and
// makes it current; null when the window or the driver cannot give one.
SDL_GLContext CreateD3d9GlContext(SDL_Window* window);

// Makes the context current on this thread unless it already is; every
// device entry that touches GL starts with this, since another GL user
// (SDL2's own renderer) may have taken the thread in between.
inline void MakeD3d9GlContextCurrent(SDL_Window* window, SDL_GLContext context) {
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}
