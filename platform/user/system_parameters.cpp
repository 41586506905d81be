// The system settings that the runtime reads and writes, held for this
// process only: nothing here reaches the desktop's own configuration.
#include <SDL2/SDL.h>

#include <atomic>

#include "platform/user/display.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

constexpr DWORD kDefaultForegroundLockTimeout = 200000;  // milliseconds

std::atomic<bool> gScreenSaverActive{true};
std::atomic<DWORD> gForegroundLockTimeout{kDefaultForegroundLockTimeout};

}  // namespace

namespace user_internal {

void ApplyScreenSaverState() {
  // SDL2 holds the screen saver off only while this process runs.
  if (gScreenSaverActive) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

}  // namespace user_internal

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETSCREENSAVEACTIVE:
      if (pvParam == nullptr) return FALSE;
      *static_cast<BOOL*>(pvParam) = gScreenSaverActive ? TRUE : FALSE;
      return TRUE;
    case SPI_SETSCREENSAVEACTIVE:
      gScreenSaverActive = uiParam != 0;
      if (SDL_WasInit(SDL_INIT_VIDEO) && IsProcessMainThread()) ApplyScreenSaverState();
      return TRUE;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (pvParam == nullptr) return FALSE;
      *static_cast<DWORD*>(pvParam) = gForegroundLockTimeout;
      return TRUE;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      // The value travels in the pointer argument.
      gForegroundLockTimeout = static_cast<DWORD>(reinterpret_cast<uintptr_t>(pvParam));
      return TRUE;
    case SPI_GETWORKAREA: {
      if (pvParam == nullptr) return FALSE;
      int width = 0;
      int height = 0;
      CurrentScreenSize(&width, &height);
      *static_cast<RECT*>(pvParam) = {0, 0, width, height};
      return TRUE;
    }
    default:
      return FALSE;
  }
}
