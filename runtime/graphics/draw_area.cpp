/*
 * Keeps the one global draw-area state. SetDrawAreaAndProjection sorts a requested rectangle and
 * clamps it to the current draw screen's size, then stores it in integer and float form and passes
 * it to the software renderer. On the device path it also turns the rectangle into the viewport,
 * the scissor rectangle and a projection built from the screen and area viewport matrices.
 * SelectBlendGraph records which graphic later draws combine with, along with its ratio or border
 * parameters. It then hands that image to the software renderer or binds its first texture on the
 * device. SetDrawMode stores the filtering mode and rewrites sampler filtering only when the mode
 * changes on the device path.
 */
#include "runtime/graphics/draw_area.h"

#include <utility>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/softrender/memimg_state.h"

// Starts with a zero-sized area marked empty, so draws are skipped until an area is set. There is
// no blend graphic (-1) and the projection is the identity. The two viewport matrices stay zero
// until the first non-empty area is set on the device path.
DRAWAREASTATE DrawArea = {{0, 0, 0, 0},
                          {0, 0, 0, 0},
                          1,
                          {0, 0, 0, 0},
                          -1,
                          0,
                          0,
                          0,
                          0,
                          {},
                          {},
                          {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
                          0};

namespace {

// Limits blend parameters to 0..255; for example 300 becomes 255 and -4 becomes 0.
int ClampByte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// Drops the blend graphic from the draw-area state and, only when a device exists, unbinds the
// blend texture.
void ClearBlendTexture() {
  DrawArea.blendGraph = -1;
  if (IsD3DDeviceValid()) SetBlendTexture(nullptr, 0, 0);
}

}  // namespace

int SetDrawMode(int mode) {
  // Repeating the current mode returns at once, so the sampler filter state is rewritten only on a
  // real change.
  if (mode == DrawSettings.drawMode) return 0;
  DrawSettings.drawMode = mode;
  if (IsHardwareMode()) SetSamplerFilterState(mode);
  return 0;
}

int GetDrawMode() { return DrawSettings.drawMode; }

int SetDrawAreaAndProjection(int x1, int y1, int x2, int y2) {
  FinishPendingMaskRect();
  // The unclamped request is kept so that SetDrawScreen can reapply it when the new screen has the
  // same size.
  DrawArea.requested = RECT{x1, y1, x2, y2};
  int width = 0;
  int height = 0;
  const int screen = GetDrawScreen();
  // Back and front screens and negative values use the screen size. Any other value is a graphic
  // handle whose size bounds the area; an unknown handle returns -1 after only the request has
  // been stored.
  if (screen == kDrawScreenBack || screen == kDrawScreenFront || screen < 0) {
    GetScreenState(&width, &height, nullptr);
  } else {
    GRAPHHANDLEDATA* record = GetGraphRecord(screen, 0);
    if (record == nullptr) return -1;
    width = record->width;
    height = record->height;
  }
  // Corners are sorted, then clamped into 0..size. For example, (700, -10, 100, 50) on a 640x480
  // screen becomes (100, 0, 640, 50).
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  x1 = clamp(x1, width);
  x2 = clamp(x2, width);
  y1 = clamp(y1, height);
  y2 = clamp(y2, height);
  DrawArea.area = RECT{x1, y1, x2, y2};
  DrawArea.areaF[0] = static_cast<float>(x1);
  DrawArea.areaF[1] = static_cast<float>(y1);
  DrawArea.areaF[2] = static_cast<float>(x2);
  DrawArea.areaF[3] = static_cast<float>(y2);
  const int32_t softArea[4] = {x1, y1, x2, y2};
  // The software renderer gets the same clamped area on every path, including an empty one.
  SetMemImgDrawArea(softArea);
  // A zero width or height marks the area empty; the draw functions test this flag and skip
  // drawing, and the viewport and projection keep their previous values.
  if (x1 == x2 || y1 == y2) {
    DrawArea.empty = 1;
    return 0;
  }
  DrawArea.empty = 0;
  // Outside hardware mode the work ends here with success. In hardware mode without a valid device
  // it returns -1, with the area already stored.
  if (!IsHardwareMode()) return 0;
  if (!IsD3DDeviceValid()) return -1;
  SetViewportFromRect(x1, y1, x2, y2);
  SetScissorRectCached(&DrawArea.area);
  const float areaWidth = static_cast<float>(x2 - x1);
  const float areaHeight = static_cast<float>(y2 - y1);
  // The viewport matrix is centred on the area; for example, area (100, 0, 640, 50) gives centre
  // (370, 25) and size 540x50.
  CreateViewportMatrix(&DrawArea.viewportMatrix, x1 + areaWidth * 0.5f, y1 + areaHeight * 0.5f, areaWidth,
                       areaHeight);
  CreateInverseMatrix(&DrawArea.inverseViewportMatrix, &DrawArea.viewportMatrix);
  // The projection that maps the area's pixels to clip space: pixel space
  // back through the inverse of the area's viewport.
  MATRIX screenToArea;
  MATRIX screenViewport;
  CreateViewportMatrix(&screenViewport, width * 0.5f, height * 0.5f, static_cast<float>(width),
                       static_cast<float>(height));
  CreateMultiplyMatrix(&screenToArea, &screenViewport, &DrawArea.inverseViewportMatrix);
  DrawArea.projection = screenToArea;
  // Marks the matrices changed, then RebuildProjection runs with the new projection already stored
  // in DrawArea.
  DrawArea.matricesChanged = 1;
  RebuildProjection();
  return 0;
}

// Same as SetDrawAreaAndProjection.
int SetDrawArea(int x1, int y1, int x2, int y2) { return SetDrawAreaAndProjection(x1, y1, x2, y2); }

int SelectBlendGraph(int handle, int mode, int param0, int param1) {
  GRAPHHANDLEDATA* record = nullptr;
  // -1 clears the blend graphic. Any other handle must resolve to a record, otherwise -1 is
  // returned before anything is stored.
  if (handle != -1) {
    record = GetGraphRecord(handle, 0);
    if (record == nullptr) return -1;
  }
  DrawArea.blendGraph = handle;
  DrawSettings.blendGraph = handle;
  GraphicsWaitWindowActive();
  DrawArea.blendMode = mode;
  // Mode 0 stores only the ratio from param0. Other modes store the border value and border range,
  // and in software mode rebuild the renderer's curve table from them.
  if (mode == 0) {
    DrawArea.blendParam = ClampByte(param0);
  } else {
    DrawArea.borderParam = ClampByte(param0);
    DrawArea.borderRange = ClampByte(param1);
    if (!IsHardwareMode()) MakeMemImgCurveTable(DrawArea.borderParam, DrawArea.borderRange);
  }
  if (!IsHardwareMode()) {
    SetSoftBlendImage(record != nullptr ? &record->orig->softImage : nullptr);
    return 0;
  }
  // On the device path only a hardware graphic with at least one texture is bound, using its first
  // texture. Mode 0 passes the ratio with a range of 0; other modes pass the border pair.
  if (record != nullptr && !record->orig->request.software && record->orig->textureCount > 0) {
    const GRAPHTEXTURE& t = record->orig->textures[0];
    SetBlendTexture(t.texture, t.textureWidth, t.textureHeight);
    SetBlendTextureMode(mode, mode == 0 ? DrawArea.blendParam : DrawArea.borderParam,
                        mode == 0 ? 0 : DrawArea.borderRange);
    return 0;
  }
  // In every other case the blend graphic is dropped and the blend texture unbound.
  ClearBlendTexture();
  return 0;
}
