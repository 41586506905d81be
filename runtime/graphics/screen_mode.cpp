#include "runtime/graphics/screen_mode.h"

namespace {

struct ScreenModeState {
  int width = 0;
  int height = 0;
  int colorBits = 0;
  int noHardware = 0;
  int autoEmulation320x240 = 0;
};

ScreenModeState gScreen;

}  // namespace

int GetMainScreenSize(int* width, int* height) {
  if (width != nullptr) *width = gScreen.width > 0 ? gScreen.width : kDefaultScreenWidth;
  if (height != nullptr) *height = gScreen.height > 0 ? gScreen.height : kDefaultScreenHeight;
  return 0;
}

void SetMainScreenSize(int width, int height) {
  gScreen.width = width;
  gScreen.height = height;
}

int GetScreenColorBitDepth() { return gScreen.colorBits > 0 ? gScreen.colorBits : kDefaultScreenColorBits; }

int GetUseHardwareFlag() { return gScreen.noHardware ? 0 : 1; }

int SetAutoEmulation320x240Flag(int flag) {
  gScreen.autoEmulation320x240 = flag ? 1 : 0;
  return 0;
}

int GetAutoEmulation320x240Flag() { return gScreen.autoEmulation320x240; }

// The display-mode list is read here once graphics are built; until then no
// mode is listed, and a full-screen start runs windowed.
int GetDisplayModeNum() { return 0; }

DISPLAYMODEDATA GetDisplayMode(int) { return DISPLAYMODEDATA{-1, -1, -1, -1}; }

// Graphics start and end do nothing until the graphics system is built here.
int InitGraph() { return 0; }

int TerminateGraphics() { return 0; }
