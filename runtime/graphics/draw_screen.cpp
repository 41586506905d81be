#include "runtime/graphics/draw_screen.h"

#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/screen_mode.h"

namespace {

struct DrawScreenState {
  int screen = kDrawScreenBack;
  int red = 0;
  int green = 0;
  int blue = 0;
  MEMIMG* softTarget = nullptr;
  MEMIMG* softBlend = nullptr;
};

DrawScreenState gDrawScreen;

}  // namespace

// Selects the screen and resets the draw area to it. Binding a drawable
// graphic as the device's render target, the front-buffer timer and the 3-D
// view of the screen come with the rest of the draw-screen handling.
int SetDrawScreen(int screen) {
  if (!IsGraphicsInitialized()) return -1;
  if (screen != kDrawScreenBack && screen != kDrawScreenFront && screen != -3 && screen != -5) {
    GRAPHHANDLEDATA* record = GetGraphRecord(screen, 0);
    if (record == nullptr || !record->orig->request.drawable) return -1;
  }
  gDrawScreen.screen = screen;
  if (!IsHardwareMode()) {
    GRAPHHANDLEDATA* record = screen >= 0 ? GetGraphRecord(screen, 0) : nullptr;
    gDrawScreen.softTarget = record != nullptr ? &record->softView : GetSoftScreenImage();
  }
  int width = 0;
  int height = 0;
  if (screen >= 0) {
    GRAPHHANDLEDATA* record = GetGraphRecord(screen, 0);
    width = record->width;
    height = record->height;
  } else {
    GetScreenState(&width, &height, nullptr);
  }
  return SetDrawAreaAndProjection(0, 0, width, height);
}

int GetDrawScreen() { return gDrawScreen.screen; }

int SetBackgroundColor(int red, int green, int blue) {
  gDrawScreen.red = red;
  gDrawScreen.green = green;
  gDrawScreen.blue = blue;
  return 0;
}

int GetBackgroundColor(int* red, int* green, int* blue) {
  *red = gDrawScreen.red;
  *green = gDrawScreen.green;
  *blue = gDrawScreen.blue;
  return 0;
}

MEMIMG* GetSoftDrawTarget() { return gDrawScreen.softTarget; }
void SetSoftDrawTarget(MEMIMG* image) { gDrawScreen.softTarget = image; }
void SetSoftBlendImage(MEMIMG* image) { gDrawScreen.softBlend = image; }
MEMIMG* GetSoftBlendImage() { return gDrawScreen.softBlend; }

int ScreenFlipSystem() { return PresentToWindow(nullptr); }
