#include "runtime/graphics/window_calls.h"

#include "runtime/core/core_api.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/screen_mode.h"

namespace {

int gWaitVSync = 1;
int gDialogBoxMode = 0;
int gMaskEnable = 0;
int gUserEmulation320x240 = 0;

}  // namespace

int ScreenFlipSystem() { return -1; }
int GetDrawScreen() { return kDrawScreenBack; }
int GetWaitVSyncFlag() { return gWaitVSync; }

int SetWaitVSyncFlag(int flag) {
  gWaitVSync = flag ? 1 : 0;
  return 0;
}

int SetDialogBoxModeFlag(int flag) {
  gDialogBoxMode = flag;
  return 0;
}

int GetDialogBoxModeFlag() { return gDialogBoxMode; }
int GetHardwareModeFlag() { return 0; }
int GetFullScreenFlag() { return GetWindowModeFlag() ? 0 : 1; }
int IsD3DDeviceValid() { return 0; }
IDirectDraw7* GetDirectDrawObject() { return nullptr; }
void EndSceneIfBegun() {}
HRESULT Direct3DDevice9_TestCooperativeLevel() { return S_OK; }
int ResetGraphicsDevice() { return 0; }
void ReleaseDeviceTextures() {}
int CheckRestoreGraphCallback() { return 1; }

int GetScreenState(int* width, int* height, int* colorBits) {
  int w = 0;
  int h = 0;
  GetMainScreenSize(&w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (colorBits != nullptr) *colorBits = GetScreenColorBitDepth();
  return 0;
}

int ChangeGraphModeCore(int, int, int, int, int) { return 0; }
int GetMaskEnable() { return gMaskEnable; }

int SetMaskEnable(int flag) {
  gMaskEnable = flag;
  return 0;
}

int SetEmulation320x240Flag(int flag) {
  gUserEmulation320x240 = flag ? 1 : 0;
  return 0;
}

int GetEmulation320x240Flag() { return gUserEmulation320x240; }
