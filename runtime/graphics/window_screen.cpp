/*
 * Adapts graphics-core calls into the ScreenServices table the main window uses, and decides how
 * full screen starts. PrepareFullScreenMode needs a display mode matching the screen size, or a
 * 320 x 240 screen with hardware drawing allowed, which it then runs as a 640 x 480 display.
 * AcceptsColorDepth rejects 24-bit colour, and UpdateFullScreenCursor re-applies the cursor in
 * full screen.
 */
#include "runtime/graphics/window_screen.h"

#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"

namespace {

constexpr int kUnsupportedColorBits = 24;
constexpr int kEmulatedWidth = 320;
constexpr int kEmulatedHeight = 240;
constexpr int kEmulationDisplayWidth = 640;
constexpr int kEmulationDisplayHeight = 480;
// The cursor is re-applied in full screen only below the strip where a
// Direct3D dialog would hang.
constexpr int kFullScreenCursorStrip = 60;

// A linear scan over the enumerated display modes that needs an exact match of both width and
// height.
bool HasDisplayModeOfScreenSize() {
  int width = 0;
  int height = 0;
  GetMainScreenSize(&width, &height);
  int count = GetDisplayModeNum();
  for (int i = 0; i < count; ++i) {
    DISPLAYMODEDATA mode = GetDisplayMode(i);
    if (mode.width == width && mode.height == height) return true;
  }
  return false;
}

void ScreenSize(int* width, int* height) { GetMainScreenSize(width, height); }
bool Emulates320x240() { return IsEmulation320x240() != 0; }
int FollowWindowMode() { return ChangeGraphModeCore(-1, -1, -1, 1, -1); }
void ScreenState(int* width, int* height, int* colorBits) { GetScreenState(width, height, colorBits); }
bool Hardware() { return IsHardwareMode() != 0; }
// Both conditions are needed: the full-screen flag alone, without a DirectDraw object, does not
// count as exclusive.
bool ExclusiveFullScreen() { return GetFullScreenFlag() && GetDirectDrawObject() != nullptr; }
bool Restorable() { return CheckRestoreGraphCallback() != 0; }
void Restore() { ResetGraphicsDevice(); }

// Without a valid device it does nothing. The scene is ended before the cooperative-level test,
// and any result other than S_OK triggers the reset.
void RestoreIfLost() {
  if (!IsD3DDeviceValid()) return;
  EndSceneIfBegun();
  if (Direct3DDevice9_TestCooperativeLevel() != S_OK) ResetGraphicsDevice();
}

bool DrawsToBack() { return GetDrawScreen() == kDrawScreenBack; }
void Present() { ScreenFlipSystem(); }
int WaitVSync() { return GetWaitVSyncFlag(); }
void SetWaitVSync(int wait) { SetWaitVSyncFlag(wait); }

void WindowMoved() {
  if (GetDrawScreen() != kDrawScreenFront) return;
  // The mask is laid over the window's place on the screen.
  int mask = GetMaskEnable();
  // Turning the mask off and back on to its previous value rebuilds it at the window's new place.
  SetMaskEnable(0);
  SetMaskEnable(mask);
}

}  // namespace

const ScreenServices GraphicsScreenServices = {
    .screenSize = ScreenSize,
    .emulates320x240 = Emulates320x240,
    .prepareFullScreen = PrepareFullScreenMode,
    .followWindowMode = FollowWindowMode,
    .screenState = ScreenState,
    .hardware = Hardware,
    .exclusiveFullScreen = ExclusiveFullScreen,
    .restorable = Restorable,
    .deviceLost = ReleaseDeviceTextures,
    .restore = Restore,
    .restoreIfLost = RestoreIfLost,
    .drawsToBack = DrawsToBack,
    .present = Present,
    .waitVSync = WaitVSync,
    .setWaitVSync = SetWaitVSync,
    .windowMoved = WindowMoved,
};

bool PrepareFullScreenMode() {
  int width = 0;
  int height = 0;
  GetMainScreenSize(&width, &height);
  bool emulated = width == kEmulatedWidth && height == kEmulatedHeight;
  // For example, a 320 x 240 screen with no such display mode still passes when hardware drawing
  // is allowed. A false return leaves the flag and the screen size untouched.
  if (!HasDisplayModeOfScreenSize() && !(emulated && GetUseHardwareFlag())) return false;
  if (emulated) {
    SetAutoEmulation320x240Flag(1);
    SetMainScreenSize(kEmulationDisplayWidth, kEmulationDisplayHeight);
  }
  return true;
}

// Without a display mode of the screen size the program starts windowed,
// except that 320 x 240 runs as a 640 x 480 display when hardware drawing
// is allowed.
bool ChooseFullScreenMode() {
  if (GetWindowModeFlag() == 0 && !PrepareFullScreenMode()) ChangeWindowMode(1);
  return true;
}

bool AcceptsColorDepth() {
  int desktopBits = 0;
  GetDesktopScreenInfo(nullptr, nullptr, &desktopBits);
  // Either case rejects the depth: a 24-bit desktop only matters in window mode, while a 24-bit
  // screen depth is refused in any mode.
  if ((desktopBits == kUnsupportedColorBits && GetWindowModeFlag() == 1) ||
      GetScreenColorBitDepth() == kUnsupportedColorBits) {
    ErrorLogAdd(SJIS("ケルボは２４ビットカラーモードに対応していません\n"));
    return false;
  }
  return true;
}

// Windowed programs return at once. In hardware mode the cursor is re-applied only below the top
// strip. In software mode the dialog-box flag is first set again to its current value.
int UpdateFullScreenCursor() {
  if (WindowState.windowModeFlag) return 0;
  int x = 0;
  int y = 0;
  GetMousePoint(&x, &y);
  if (IsHardwareMode()) {
    if (y > kFullScreenCursorStrip) SetMouseCursorVisible(-1);
    return 0;
  }
  SetDialogBoxModeFlag(GetDialogBoxModeFlag());
  SetMouseCursorVisible(-1);
  return 0;
}
