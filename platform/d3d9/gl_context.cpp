#include "platform/d3d9/gl_context.h"

#include <epoxy/gl.h>

namespace {

constexpr int kRequiredGlVersion = 33;  // 3.3, as epoxy counts it

}  // namespace

SDL_GLContext CreateD3d9GlContext(SDL_Window* window) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return nullptr;
  if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < kRequiredGlVersion) {
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  return context;
}
