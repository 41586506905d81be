// The public drawing calls: each checks its arguments, works out the
// destination rectangle where the mask or the subtractive emulation need
// it, brackets the draw with them, and hands the draw to the device path
// (vertex batch, device shapes) or to the software bridge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/startup.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/d3d_shapes.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/soft_draw.h"
#include "runtime/graphics/sub_blend.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// Extra pixels added on each side of a rotated graphic's bounding box before the mask and the
// subtractive emulation receive it.
constexpr double kRotateRectMargin = 5.0;
// Handle value meaning no graphic in DrawPolygon3D and DrawPrimitive2D; the device draw then
// receives a null graphic.
constexpr int kNoGraph = -5;

// Result of PrepareGraphDraw: the graphic's record, the blend graphic's record or null, and
// whether the graphic takes the device path.
struct GraphDraw {
  GRAPHHANDLEDATA* graph;
  GRAPHHANDLEDATA* blend;
  bool hardware;
};

// The handle checks of every graphic draw; false refuses the draw.
bool PrepareGraphDraw(int handle, GraphDraw* d) {
  d->graph = GetGraphRecord(handle, 0);
  if (d->graph == nullptr) return false;
  d->blend = nullptr;
  // Fails when the blend graphic set by SelectBlendGraph is gone or smaller than the drawn graphic
  // in either dimension; for example, a 64x64 blend graphic refuses a 128x32 draw.
  if (DrawArea.blendGraph != -1) {
    d->blend = GetGraphRecord(DrawArea.blendGraph, 0);
    if (d->blend == nullptr || d->blend->width < d->graph->width || d->blend->height < d->graph->height) return false;
  }
  // A graphic made as software goes through the software bridge, whatever the screen mode.
  d->hardware = !d->graph->orig->request.software;
  GraphicsWaitWindowActive();
  // A graphic tied to a movie is updated just before the draw.
  if (d->graph->movieHandle != -1) RuntimeGraphMovies().update(d->graph->movieHandle);
  return true;
}

// The destination rectangle is computed only when the mask is on, when subtractive blending of a
// device graphic is set, or when drawing to the front screen; otherwise it stays all zero.
bool NeedsRect(bool hardwareGraph) {
  return IsMaskDrawActive() || (DrawSettings.blendMode == kBlendModeSubtract && hardwareGraph) ||
         GetDrawScreen() == kDrawScreenFront;
}

// Subtractive blending is emulated only for device graphics, and only on a device without native
// subtraction.
bool Emulates(bool hardwareGraph) {
  return DrawSettings.blendMode == kBlendModeSubtract && !DeviceCaps.nativeSubtract && hardwareGraph;
}

// Runs the draw between the mask and subtractive-emulation brackets.
template <typename Draw>
int Bracketed(const RECT& r, bool emulate, Draw draw) {
  // The mask state is read once so that Begin and End always pair even if the draw changes it. The
  // emulation bracket nests inside the mask bracket.
  const bool masked = IsMaskDrawActive() != 0;
  if (masked) MaskDrawBegin(r.left, r.top, r.right, r.bottom);
  if (emulate) SubBlendEmulationBegin(r.left, r.top, r.right, r.bottom);
  const int result = draw();
  if (emulate) SubBlendEmulationEnd(r.left, r.top, r.right, r.bottom);
  if (masked) MaskDrawEnd(r.left, r.top, r.right, r.bottom);
  return result;
}

// Orders each axis; for example, (50, 10, 20, 40) becomes (20, 10, 50, 40).
RECT SortedRect(int x1, int y1, int x2, int y2) {
  return RECT{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

// The corners top-left, top-right, bottom-left, bottom-right.
int DrawQuadGraphCore(const float* xs, const float* ys, int handle, int trans, int) {
  if (DrawArea.empty) return 0;
  GraphDraw d;
  if (!PrepareGraphDraw(handle, &d)) return -1;
  RECT r = {0, 0, 0, 0};
  if (NeedsRect(d.hardware)) {
    // The bounding box of the four corners, truncated to integers; for example, xs {10.7, 90.2,
    // 5.5, 80} gives left 5 and right 90.
    float minX = xs[0];
    float maxX = xs[0];
    float minY = ys[0];
    float maxY = ys[0];
    for (int c = 1; c < 4; ++c) {
      minX = std::fmin(minX, xs[c]);
      maxX = std::fmax(maxX, xs[c]);
      minY = std::fmin(minY, ys[c]);
      maxY = std::fmax(maxY, ys[c]);
    }
    r = RECT{static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX), static_cast<int>(maxY)};
  }
  return Bracketed(r, Emulates(d.hardware), [&]() {
    // A device graphic needs a valid device; a software graphic is drawn without that check.
    if (!d.hardware) return DrawQuadGraphSoftware(xs, ys, d.graph, trans);
    if (!IsD3DDeviceValid()) return -1;
    return DrawQuadGraphHardware(xs, ys, d.graph, trans, d.blend);
  });
}

// Copies the caller's vertices with their colours scaled by the brightness
// and the blend parameter, into a buffer kept between calls.
const VERTEX2DTEX* ScaledVertices(const VERTEX2DTEX* vertices, int count) {
  // The buffer grows to the largest count seen and never shrinks. Growth allocates the new block
  // before freeing the old one, so a failed allocation returns null and leaves the previous buffer
  // in place.
  static VERTEX2DTEX* buffer = nullptr;
  static int capacity = 0;
  if (count > capacity) {
    auto* larger = static_cast<VERTEX2DTEX*>(MemAlloc(sizeof(VERTEX2DTEX) * static_cast<size_t>(count)));
    if (larger == nullptr) return nullptr;
    if (buffer != nullptr) MemFree(buffer);
    buffer = larger;
    capacity = count;
  }
  // Each colour channel is looked up in MemImgScaleTable by that channel's brightness and the
  // channel byte. Alpha is scaled by the blend parameter, or by 255 in blend mode 0.
  const auto& table = MemImgState.MemImgScaleTable;
  const int alphaFactor = DrawSettings.blendMode == 0 ? 255 : DrawSettings.blendParam;
  for (int i = 0; i < count; ++i) {
    buffer[i] = vertices[i];
    const uint32_t c = vertices[i].color;
    const uint32_t b = static_cast<uint32_t>(table[DrawSettings.brightBlue][c & 0xFF]);
    const uint32_t g = static_cast<uint32_t>(table[DrawSettings.brightGreen][(c >> 8) & 0xFF]);
    const uint32_t r = static_cast<uint32_t>(table[DrawSettings.brightRed][(c >> 16) & 0xFF]);
    const uint32_t a = static_cast<uint32_t>(table[alphaFactor][(c >> 24) & 0xFF]);
    // Repacks the colour as ARGB with blue in the low byte.
    buffer[i].color = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return buffer;
}

}  // namespace

int DrawGraph(int x, int y, int handle, int trans) {
  // Before initialization the call returns -1; an empty draw area returns 0 without drawing.
  if (!IsLibraryInitialized()) return -1;
  if (DrawArea.empty) return 0;
  GraphDraw d;
  if (!PrepareGraphDraw(handle, &d)) return -1;
  RECT r = {0, 0, 0, 0};
  // The rectangle is the graphic's size placed at (x, y); for example, a 32x16 graphic at (100,
  // 50) gives (100, 50, 132, 66).
  if (NeedsRect(d.hardware)) r = RECT{x, y, x + d.graph->width, y + d.graph->height};
  return Bracketed(r, Emulates(d.hardware), [&]() {
    if (!d.hardware) return DrawGraphSoftware(d.graph, x, y, trans);
    // The device draw gets both integer and float positions, with a trailing 1 where
    // DrawExtendGraphF passes 0 together with its exact floats.
    return DrawGraphHardware(x, y, static_cast<float>(x), static_cast<float>(y), d.graph, trans, 1, d.blend);
  });
}

int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, int trans) {
  if (DrawArea.empty) return 0;
  GraphDraw d;
  if (!PrepareGraphDraw(handle, &d)) return -1;
  RECT r = {0, 0, 0, 0};
  // Corners may come in either order, as when DrawTurnGraph passes x1 > x2 to mirror. Only the
  // bracket rectangle is sorted; the draw keeps the original order.
  if (NeedsRect(d.hardware)) r = SortedRect(x1, y1, x2, y2);
  return Bracketed(r, Emulates(d.hardware), [&]() {
    if (!d.hardware) return DrawExtendGraphSoftware(d.graph, x1, y1, x2, y2, trans);
    return DrawExtendGraphHardware(x1, y1, x2, y2, static_cast<float>(x1), static_cast<float>(y1),
                                   static_cast<float>(x2), static_cast<float>(y2), d.graph, trans, 1, d.blend);
  });
}

int DrawExtendGraphF(float x1, float y1, float x2, float y2, int handle, int trans) {
  if (DrawArea.empty) return 0;
  GraphDraw d;
  if (!PrepareGraphDraw(handle, &d)) return -1;
  // Truncated copies serve the rectangle and the software path, while the device path also
  // receives the exact floats.
  const int ix1 = static_cast<int>(x1);
  const int iy1 = static_cast<int>(y1);
  const int ix2 = static_cast<int>(x2);
  const int iy2 = static_cast<int>(y2);
  RECT r = {0, 0, 0, 0};
  if (NeedsRect(d.hardware)) r = SortedRect(ix1, iy1, ix2, iy2);
  return Bracketed(r, Emulates(d.hardware), [&]() {
    if (!d.hardware) return DrawExtendGraphSoftware(d.graph, ix1, iy1, ix2, iy2, trans);
    return DrawExtendGraphHardware(ix1, iy1, ix2, iy2, x1, y1, x2, y2, d.graph, trans, 0, d.blend);
  });
}

int DrawRotateGraph(int x, int y, double scale, double angle, int handle, int trans, int turn) {
  if (DrawArea.empty) return 0;
  GraphDraw d;
  if (!PrepareGraphDraw(handle, &d)) return -1;
  RECT r = {0, 0, 0, 0};
  if (NeedsRect(d.hardware)) {
    const int w = d.graph->width;
    const int h = d.graph->height;
    // Corners measured from the centre split an odd size unevenly; for example, width 5 gives hw
    // 2, so x runs from -2 to 3.
    const int hw = w / 2;
    const int hh = h / 2;
    const double corners[4][2] = {{-1.0 * hw, -1.0 * hh}, {1.0 * (w - hw), -1.0 * hh}, {-1.0 * hw, 1.0 * (h - hh)},
                                  {1.0 * (w - hw), 1.0 * (h - hh)}};
    // Each corner is rotated by angle in radians, scaled and moved to (x, y), and the box grows by
    // kRotateRectMargin on every side. For example, an unrotated 10x10 graphic at (100, 100) with
    // scale 1 spans 95..105 and gives the rectangle 90..110.
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    for (int i = 0; i < 4; ++i) {
      const double px = (corners[i][0] * c - corners[i][1] * s) * scale + x;
      const double py = (corners[i][0] * s + corners[i][1] * c) * scale + y;
      // i == 0 seeds all four extremes from the first corner.
      if (i == 0 || px < minX) minX = px;
      if (i == 0 || px > maxX) maxX = px;
      if (i == 0 || py < minY) minY = py;
      if (i == 0 || py > maxY) maxY = py;
    }
    r = RECT{static_cast<int>(minX - kRotateRectMargin), static_cast<int>(minY - kRotateRectMargin),
             static_cast<int>(maxX + kRotateRectMargin), static_cast<int>(maxY + kRotateRectMargin)};
  }
  return Bracketed(r, Emulates(d.hardware), [&]() {
    if (!d.hardware) {
      return DrawRotateGraphSoftware(d.graph, static_cast<float>(x), static_cast<float>(y), scale, angle, trans, turn);
    }
    return DrawRotateGraphHardware(x, y, static_cast<float>(x), static_cast<float>(y), scale, angle, d.graph, trans,
                                   turn, 1, d.blend);
  });
}

int DrawTurnGraph(int x, int y, int handle, int trans) {
  GRAPHHANDLEDATA* graph = GetGraphRecord(handle, 0);
  if (graph == nullptr) return -1;
  // Mirrors the graphic by swapping the x edges; for example, a 40x20 graphic at (10, 5) becomes
  // DrawExtendGraph(50, 5, 10, 25).
  return DrawExtendGraph(x + graph->width, y, x, y + graph->height, handle, trans);
}

int DrawRectGraph(int destX, int destY, int srcX, int srcY, int width, int height, int handle, int trans, int turn) {
  // Narrows the draw area to the destination rectangle clipped by the current area, then draws the
  // whole graphic offset so the source corner lands at (destX, destY). The area is restored
  // afterwards whatever the draw returns.
  if (width < 1 || height < 1) return -1;
  const RECT savedArea = DrawArea.area;
  float savedF[4];
  std::memcpy(savedF, DrawArea.areaF, sizeof(savedF));
  // For example, dest (100, 50), source (32, 0) and size 16x16 give the narrow area (100, 50, 116,
  // 66), with the graphic drawn at (68, 50).
  RECT narrow = {destX, destY, destX + width, destY + height};
  ClipRect(&narrow, &savedArea);
  auto setArea = [](const RECT& r) {
    DrawArea.area = r;
    DrawArea.areaF[0] = static_cast<float>(r.left);
    DrawArea.areaF[1] = static_cast<float>(r.top);
    DrawArea.areaF[2] = static_cast<float>(r.right);
    DrawArea.areaF[3] = static_cast<float>(r.bottom);
    const int32_t soft[4] = {r.left, r.top, r.right, r.bottom};
    SetMemImgDrawArea(soft);
  };
  // Only area, areaF and the software area change; the empty flag, viewport and scissor stay as
  // SetDrawArea left them.
  setArea(narrow);
  int result;
  if (!turn) {
    result = DrawGraph(destX - srcX, destY - srcY, handle, trans);
  } else {
    GRAPHHANDLEDATA* graph = GetGraphRecord(handle, 0);
    // When turned, the mirrored graphic is placed so the source strip shows. For example, graphic
    // width 64, srcX 16, width 16 and destX 100 give x = 100 - 64 + 16 + 16 = 68, which puts
    // source columns 16..31 at 100..116.
    result = graph == nullptr ? -1 : DrawTurnGraph(destX - graph->width + srcX + width, destY - srcY, handle, trans);
  }
  setArea(savedArea);
  std::memcpy(DrawArea.areaF, savedF, sizeof(savedF));
  return result;
}

int DrawQuadGraphF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                   int trans) {
  // The public order runs round the picture (top-left, top-right,
  // bottom-right, bottom-left); the core takes the rows in turn.
  const float xs[4] = {x1, x2, x4, x3};
  const float ys[4] = {y1, y2, y4, y3};
  return DrawQuadGraphCore(xs, ys, handle, trans, 0);
}

int DrawPolygon3D(const VERTEX3D* vertices, int polygonCount, int handle, int trans) {
  // 3-D polygons need the device path and, when a graphic is given, a hardware graphic.
  if (vertices == nullptr || polygonCount < 1 || !IsHardwareMode()) return -1;
  GRAPHHANDLEDATA* graph = nullptr;
  if (handle != kNoGraph) {
    graph = GetGraphRecord(handle, 0);
    if (graph == nullptr || graph->orig->request.software) return -1;
  }
  GraphicsWaitWindowActive();
  const RECT& r = DrawArea.area;
  // The whole draw area is the bracket rectangle, and emulation is judged as for a device graphic.
  return Bracketed(r, Emulates(true), [&]() { return DrawPolygon3DHardware(vertices, polygonCount, graph, trans); });
}

int DrawPrimitive2D(const VERTEX2D* vertices, int count, int primitiveType, int handle, int trans) {
  // The caller's count reaches the device as a primitive count: no list,
  // no vertices or an unknown primitive kind would have it read past them.
  if (vertices == nullptr || count < 1 || primitiveType < static_cast<int>(D3DPT_POINTLIST) ||
      primitiveType > static_cast<int>(D3DPT_TRIANGLEFAN)) {
    return -1;
  }
  GRAPHHANDLEDATA* graph = nullptr;
  bool hardware = IsHardwareMode() != 0;
  // With a graphic, the graphic's own flag picks the path; kNoGraph follows the screen mode.
  if (handle != kNoGraph) {
    graph = GetGraphRecord(handle, 0);
    if (graph == nullptr) return -1;
    hardware = !graph->orig->request.software;
  }
  GraphicsWaitWindowActive();
  const auto* source = reinterpret_cast<const VERTEX2DTEX*>(vertices);
  // Vertices are used as given only with full brightness and either blend mode 0 or parameter 255.
  // Otherwise their colours are scaled into the shared buffer.
  const bool asTheyStand = DrawSettings.brightRed == 255 && DrawSettings.brightGreen == 255 &&
                           DrawSettings.brightBlue == 255 &&
                           (DrawSettings.blendMode == 0 || DrawSettings.blendParam == 255);
  if (!asTheyStand) {
    source = ScaledVertices(source, count);
    if (source == nullptr) return -1;
  }
  // Off the device path nothing is drawn and 0 is returned.
  if (!hardware) return 0;
  const RECT& r = DrawArea.area;
  return Bracketed(r, Emulates(true), [&]() {
    return DrawPrimitive2DHardware(source, count, static_cast<D3DPRIMITIVETYPE>(primitiveType), graph, 0, trans, 0, 0,
                                   0, 0);
  });
}

int DrawFillBox(int x1, int y1, int x2, int y2, uint32_t color) {
  if (DrawArea.empty) return 0;
  GraphicsWaitWindowActive();
  // The box goes to the bracket exactly as given, unsorted.
  const RECT r = {x1, y1, x2, y2};
  const bool hardware = IsHardwareMode() != 0;
  return Bracketed(r, Emulates(hardware), [&]() {
    return hardware ? DrawFillBoxHardware(x1, y1, x2, y2, color) : DrawFillBoxSoftware(x1, y1, x2, y2, color);
  });
}

int DrawLineBox(int x1, int y1, int x2, int y2, uint32_t color) {
  if (DrawArea.empty) return 0;
  GraphicsWaitWindowActive();
  const RECT r = {x1, y1, x2, y2};
  const bool hardware = IsHardwareMode() != 0;
  return Bracketed(r, Emulates(hardware), [&]() {
    return hardware ? DrawLineBoxHardware(x1, y1, x2, y2, color) : DrawLineBoxSoftware(x1, y1, x2, y2, color);
  });
}

int DrawBox(int x1, int y1, int x2, int y2, uint32_t color, int fill) {
  return fill ? DrawFillBox(x1, y1, x2, y2, color) : DrawLineBox(x1, y1, x2, y2, color);
}

int DrawCircle(int x, int y, int rx, int ry, uint32_t color, int fill) {
  if (DrawArea.empty) return 0;
  GraphicsWaitWindowActive();
  // A negative radius draws nothing. The bracket extends one pixel past each radius; for example,
  // centre (100, 100) with radii 10 and 5 gives (89, 94, 111, 106).
  if (rx < 0 || ry < 0) return 0;
  const RECT r = {x - rx - 1, y - ry - 1, x + rx + 1, y + ry + 1};
  const bool hardware = IsHardwareMode() != 0;
  return Bracketed(r, Emulates(hardware), [&]() {
    return hardware ? G_D3D_DrawCircle(x, y, rx, ry, color, fill) : DrawCircleSoftware(x, y, rx, ry, color, fill);
  });
}

// Same as DrawCircle, which already takes separate radii.
int DrawOval(int x, int y, int rx, int ry, uint32_t color, int fill) { return DrawCircle(x, y, rx, ry, color, fill); }

// The pixel, line and triangle follow the shapes' sequence: the draw area,
// the inactive wait, the mask and the subtractive emulation around the
// device or software draw.
int DrawPixel(int x, int y, uint32_t color) { return DrawFillBox(x, y, x + 1, y + 1, color); }

int DrawLine(int x1, int y1, int x2, int y2, uint32_t color) {
  if (DrawArea.empty) return 0;
  GraphicsWaitWindowActive();
  // The rectangle includes both end pixels; for example, (10, 20) to (5, 30) gives (5, 20, 11,
  // 31).
  const RECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  const bool hardware = IsHardwareMode() != 0;
  return Bracketed(r, Emulates(hardware), [&]() {
    if (!hardware) return DrawLineSoftware(x1, y1, x2, y2, color);
    // Pre-transformed lines run through the pixel centres, which the device
    // puts at whole coordinates; its last-pixel rule leaves the end out.
    const float xy[4] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2)};
    return DrawShapeVerticesHardware(xy, 2, D3DPT_LINELIST, color);
  });
}

int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill) {
  if (DrawArea.empty) return 0;
  GraphicsWaitWindowActive();
  const int minX = std::min({x1, x2, x3});
  const int minY = std::min({y1, y2, y3});
  const RECT r = {minX, minY, std::max({x1, x2, x3}) + 1, std::max({y1, y2, y3}) + 1};
  const bool hardware = IsHardwareMode() != 0;
  return Bracketed(r, Emulates(hardware), [&]() {
    if (!hardware) return DrawTriangleSoftware(x1, y1, x2, y2, x3, y3, color, fill);
    // The first point is repeated so that a four-point line strip closes the outline. A fill uses
    // only the first three points as one triangle.
    const float xy[8] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                         static_cast<float>(x1), static_cast<float>(y1)};
    return fill ? DrawShapeVerticesHardware(xy, 3, D3DPT_TRIANGLELIST, color)
                : DrawShapeVerticesHardware(xy, 4, D3DPT_LINESTRIP, color);
  });
}

int SetDrawBrightColor(int color) {
  // Only the low 24 bits count, read as 0xRRGGBB; an unchanged colour returns without touching
  // either renderer.
  const uint32_t bright = static_cast<uint32_t>(color) & 0xFFFFFFu;
  const uint32_t stored = (static_cast<uint32_t>(DrawSettings.brightRed) << 16) |
                          (static_cast<uint32_t>(DrawSettings.brightGreen) << 8) | DrawSettings.brightBlue;
  if (bright == stored) return 0;
  DrawSettings.brightRed = static_cast<uint8_t>(bright >> 16);
  DrawSettings.brightGreen = static_cast<uint8_t>(bright >> 8);
  DrawSettings.brightBlue = static_cast<uint8_t>(bright);
  SetMemImgDrawBright(bright);
  // The device diffuse colour is recomputed only on the device path.
  if (IsHardwareMode()) DrawSettings.diffuseColor = GetDrawDiffuseColor();
  return 0;
}

int SetBlendGraphParam(int handle, int blendType, int param1, int param2) {
  return SelectBlendGraph(handle, blendType, param1, param2);
}

int SetBlendGraph(int handle, int borderParam, int borderRange) {
  // Always uses the border-wipe type with the given border value and range.
  return SetBlendGraphParam(handle, kBlendGraphBorderWipe, borderParam, borderRange);
}

int SetUserBlendInfo(const USERBLENDDESCRIPTION* description, int convertHandles, int shaderInUse) {
  // Flushes batched vertices before the blend states change, so earlier draws keep the old
  // blending; the draw states are then marked dirty.
  RenderVertexBuffer(0);
  ApplyBlendStates(convertHandles, description, shaderInUse);
  FlagDrawStatesDirty();
  return 0;
}
