// Display modes: the list SDL2 reports, the desktop's mode and the mode this
// process has chosen.
#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/user/display.h"
#include "platform/user/messages.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Modes compare on all four fields, so the same size and depth at two refresh rates are two
// entries.
struct Mode {
  int width;
  int height;
  int bits;
  int refresh;
  bool operator==(const Mode&) const = default;
};

constexpr int kLowColourBits = 16;

// gModeLock guards the mode list, the desktop mode, the current mode and gChanged.
std::mutex gModeLock;
std::vector<Mode> gModes;
// A width of 0 means no desktop mode is known yet. EnumDisplaySettingsA and ChangeDisplaySettingsA
// fail while it stays 0.
Mode gDesktop{0, 0, 0, 0};
Mode gCurrent{0, 0, 0, 0};
bool gChanged = false;  // the process runs in a mode of its own

// The runtime refuses a 24-bit desktop; SDL2 names the usual 4-byte formats
// by their 24 colour bits, so the bytes decide.
int BitsOf(Uint32 format) { return SDL_BYTESPERPIXEL(format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(format)); }

// The linear duplicate check keeps the first entry's position, so list order follows SDL2's first
// mention of each mode.
void AddMode(const Mode& m) {
  for (const Mode& known : gModes) {
    if (known == m) return;
  }
  gModes.push_back(m);
}

// SDL2 video is started only from the main thread; on other threads the data stays as last
// refreshed.
void EnsureVideo() {
  if (IsProcessMainThread()) EnsureSdlVideo();
}

void FillDevMode(const Mode& m, DEVMODEA* out) {
  // The caller's dmSize and dmDriverExtra survive the memset, and a size of 0 becomes
  // sizeof(DEVMODEA). dmDisplayFlags is named in dmFields but stays 0.
  WORD size = out->dmSize;
  WORD extra = out->dmDriverExtra;
  std::memset(out, 0, sizeof(DEVMODEA));
  out->dmSize = size != 0 ? size : sizeof(DEVMODEA);
  out->dmDriverExtra = extra;
  out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  out->dmBitsPerPel = static_cast<DWORD>(m.bits);
  out->dmPelsWidth = static_cast<DWORD>(m.width);
  out->dmPelsHeight = static_cast<DWORD>(m.height);
  out->dmDisplayFrequency = static_cast<DWORD>(m.refresh);
}

}  // namespace

namespace user_internal {

void RefreshDisplayModes() {
  SDL_DisplayMode desktop{};
  // All SDL2 queries run before gModeLock is taken, so the lock is never held across them.
  bool haveDesktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0;
  std::vector<SDL_DisplayMode> listed;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    // Some drivers list a placeholder of size 0.
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0) listed.push_back(m);
  }
  std::lock_guard<std::mutex> guard(gModeLock);
  gModes.clear();
  if (haveDesktop) gDesktop = {desktop.w, desktop.h, BitsOf(desktop.format), desktop.refresh_rate};
  // When SDL2 lists no usable mode, the desktop mode becomes the only entry.
  if (listed.empty() && haveDesktop) listed.push_back(desktop);
  // Every mode also at 16 bits: the drawing services show a 16-bit screen on
  // any of them, as a display driver would.
  for (const SDL_DisplayMode& m : listed) {
    AddMode({m.w, m.h, kLowColourBits, m.refresh_rate});
    // Each listed mode adds its 16-bit form first and then its own depth, so 1920x1080 at 32 bits
    // and 60 Hz gives a 16-bit entry followed by a 32-bit one. A mode that is already 16 bits adds
    // only one entry.
    AddMode({m.w, m.h, BitsOf(m.format), m.refresh_rate});
  }
  // Until the process picks its own mode, the current mode follows the desktop across refreshes.
  if (!gChanged) gCurrent = gDesktop;
}

void CurrentScreenSize(int* width, int* height) {
  EnsureVideo();
  std::lock_guard<std::mutex> guard(gModeLock);
  *width = gCurrent.width;
  *height = gCurrent.height;
}

bool WantsFullscreen(const Window& w, int* width, int* height, int* refresh) {
  std::lock_guard<std::mutex> guard(gModeLock);
  // Without a mode of the process's own, no window is ever made full-screen.
  if (!gChanged) return false;
  // A borderless window over the whole of the chosen mode is a full-screen
  // window in that mode.
  if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_THICKFRAME)) return false;
  RECT client = ClientRectOnScreenLocked(w);
  // The client area must match the chosen mode exactly: for 640x480 it must run from (0,0) to
  // (640,480).
  if (client.left != 0 || client.top != 0 || client.right != gCurrent.width || client.bottom != gCurrent.height) {
    return false;
  }
  *width = gCurrent.width;
  *height = gCurrent.height;
  *refresh = gCurrent.refresh;
  return true;
}

}  // namespace user_internal

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, LPDEVMODEA mode) {
  if (mode == nullptr) return FALSE;
  EnsureVideo();
  std::lock_guard<std::mutex> guard(gModeLock);
  if (gDesktop.width == 0) return FALSE;
  if (modeNumber == ENUM_CURRENT_SETTINGS) {
    FillDevMode(gCurrent, mode);
    return TRUE;
  }
  if (modeNumber == ENUM_REGISTRY_SETTINGS) {
    FillDevMode(gDesktop, mode);
    return TRUE;
  }
  // Mode numbers index the list as of the last refresh. A number past its end gives FALSE, which
  // ends a caller's enumeration.
  if (modeNumber >= gModes.size()) return FALSE;
  FillDevMode(gModes[modeNumber], mode);
  return TRUE;
}

LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
  EnsureVideo();
  Mode chosen{};
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(gModeLock);
    if (gDesktop.width == 0) return DISP_CHANGE_FAILED;
    if (mode == nullptr) {
      // A null mode counts as a change only when the process had its own mode. CDS_TEST returns
      // before any state is touched.
      changed = gChanged;
      chosen = gDesktop;
      if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
      gChanged = false;
    } else {
      // Fields the caller leaves out keep their current values, so asking only for 16 bits while
      // at 800x600x32 looks for 800x600x16.
      Mode want = gCurrent;
      if (mode->dmFields & DM_PELSWIDTH) want.width = static_cast<int>(mode->dmPelsWidth);
      if (mode->dmFields & DM_PELSHEIGHT) want.height = static_cast<int>(mode->dmPelsHeight);
      if (mode->dmFields & DM_BITSPERPEL) want.bits = static_cast<int>(mode->dmBitsPerPel);
      // A missing frequency, or one of 0 or 1, accepts any rate, and the first match in list order
      // wins.
      bool anyRefresh = (mode->dmFields & DM_DISPLAYFREQUENCY) == 0 || mode->dmDisplayFrequency <= 1;
      const Mode* found = nullptr;
      for (const Mode& m : gModes) {
        if (m.width == want.width && m.height == want.height && m.bits == want.bits &&
            (anyRefresh || m.refresh == static_cast<int>(mode->dmDisplayFrequency))) {
          found = &m;
          break;
        }
      }
      if (found == nullptr) return DISP_CHANGE_BADMODE;
      if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
      chosen = *found;
      // Moving from the desktop to a mode of the process's own counts as a change even when its
      // values match the current ones.
      changed = !gChanged || !(chosen == gCurrent);
      gChanged = true;
    }
    gCurrent = chosen;
  }
  // Windows are refreshed and told only after a real change. WM_DISPLAYCHANGE carries the depth in
  // wParam, and the width and height in the low and high words of lParam.
  if (changed) {
    ApplyAllSdlStates();
    for (HWND w : TopLevelWindows()) {
      PostMessageA(w, WM_DISPLAYCHANGE, static_cast<WPARAM>(chosen.bits),
                   MAKELPARAM(static_cast<WORD>(chosen.width), static_cast<WORD>(chosen.height)));
    }
  }
  // Only CDS_TEST is read from the flags; any change lasts for this process alone.
  return DISP_CHANGE_SUCCESSFUL;
}
