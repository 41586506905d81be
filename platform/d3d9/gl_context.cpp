#include "platform/d3d9/gl_context.h"

#include <epoxy/gl.h>

namespace {

constexpr int kRequiredGlVersion = 33;  // 3.3, as epoxy counts it

}  // namespace

SDL_GLContext CreateD3d9GlContext(SDL_Window* window) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return nullptr;
  // The context attributes are SDL2's global settings: they are put back
  // afterwards, so that other GL users (SDL2's own renderer wants a
  // compatibility context) get what they ask for.
  const SDL_GLattr kAttributes[] = {SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
                                    SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_FLAGS};
  const int kWanted[] = {3, 3, SDL_GL_CONTEXT_PROFILE_CORE, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG};
  int saved[4] = {};
  for (int i = 0; i < 4; ++i) {
    SDL_GL_GetAttribute(kAttributes[i], &saved[i]);
    SDL_GL_SetAttribute(kAttributes[i], kWanted[i]);
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  for (int i = 0; i < 4; ++i) SDL_GL_SetAttribute(kAttributes[i], saved[i]);
  if (context == nullptr) return nullptr;
  if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < kRequiredGlVersion) {
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  // SDL2 unloads the GL driver with the last OpenGL window. One reference of
  // our own keeps it for the process: a device made again after its window
  // was replaced (a lost device, a screen-mode change) does not load the
  // driver anew, and the driver's own allocations stay attributable to it.
  static const bool kKeptLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)kKeptLoaded;
  return context;
}
