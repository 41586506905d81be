/*
 * Draws untextured shapes straight to the device with DrawPrimitiveUP, outside the shared vertex
 * batch; each entry point flushes that batch and applies the draw states first. Circles and
 * ellipses come from WalkQuadrant, which traces one quadrant with integer midpoint tests. For an
 * outline, each step is mirrored into up to four points; for a fill, each row becomes one clipped
 * horizontal span. ShapeBatch holds the vertices, sets their z, rhw and colour once, and draws
 * whenever its capacity is reached.
 */
#include "runtime/graphics/d3d_shapes.h"

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"

namespace {

constexpr int kShapeVertices = 40;
constexpr int kLineVertices = 20;
constexpr DWORD kShapeFvf = 0x44;
constexpr int kShapeStride = 20;

// The shape's own vertices, drawn whenever they fill up.
class ShapeBatch {
 public:
  ShapeBatch(uint32_t color, D3DPRIMITIVETYPE type, int capacity) : type_(type), capacity_(capacity) {
    for (VERTEX2DCOLOR& v : vertices_) v = VERTEX2DCOLOR{0.0f, 0.0f, DrawSettings.drawZ, 1.0f, color};
  }
  void Add(float x, float y) {
    vertices_[count_].x = x;
    vertices_[count_].y = y;
    // The line batch's capacity of 20 is even, so a flush never splits a start and end pair.
    if (++count_ == capacity_) Flush();
  }
  void Flush() {
    if (count_ == 0) return;
    // A point list draws one primitive per vertex, a line list one per two vertices.
    const UINT primitives = type_ == D3DPT_LINELIST ? static_cast<UINT>(count_ / 2) : static_cast<UINT>(count_);
    Direct3DDevice9_DrawPrimitiveUP(type_, primitives, vertices_, kShapeStride);
    count_ = 0;
  }

 private:
  VERTEX2DCOLOR vertices_[kShapeVertices];
  D3DPRIMITIVETYPE type_;
  int capacity_;
  int count_ = 0;
};

struct ShapeClip {
  // right and bottom are exclusive, as Inside tests them.
  int left, top, right, bottom;
  bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// One step of the walk: the quadrant point (dx, dy) from the centre.
template <typename Visit>
void WalkQuadrant(int64_t rx, int64_t ry, Visit visit) {
  // The midpoint terms multiply the squares of both radii; with rx = ry = 1000 the product rx2 *
  // ry2 already reaches 1e12, beyond 32 bits.
  const int64_t rx2 = rx * rx;
  const int64_t ry2 = ry * ry;
  int64_t x = rx;
  int64_t y = 0;
  visit(static_cast<int>(x), static_cast<int>(y));
  // Steep part, from the horizontal extreme: y moves out each step, x in
  // when the midpoint left of the curve lies outside.
  while (ry2 * x > rx2 * y) {
    ++y;
    // The test is four times the ellipse function at the midpoint (x - 1/2, y), which keeps it in
    // integers. Trace for rx = ry = 2: the walk visits (2,0), then (2,1) where mid = -12, then
    // (1,2) where mid = 36, then (0,2) in the flat part.
    const int64_t mid = ry2 * (2 * x - 1) * (2 * x - 1) + 4 * rx2 * y * y - 4 * rx2 * ry2;
    if (mid > 0) --x;
    visit(static_cast<int>(x), static_cast<int>(y));
  }
  // Flat part: x moves in each step, y out when the midpoint above lies
  // inside.
  while (x > 0) {
    --x;
    const int64_t mid = 4 * ry2 * x * x + rx2 * (2 * y + 1) * (2 * y + 1) - 4 * rx2 * ry2;
    if (mid < 0) ++y;
    visit(static_cast<int>(x), static_cast<int>(y));
  }
  // If x reaches 0 while y is still short of ry, the rest of the axis is walked straight up.
  while (y < ry) {
    ++y;
    visit(0, static_cast<int>(y));
  }
}

}  // namespace

int DrawShapeVerticesHardware(const float* xy, int count, int primitiveType, uint32_t color) {
  constexpr int kMaxShapeCorners = 4;
  RenderVertexBuffer(0);
  if (!IsD3DDeviceValid() || count < 1 || count > kMaxShapeCorners) return -1;
  BeginSceneIfNeeded();
  ApplyDrawStates(nullptr, nullptr, kDrawColorModulate);
  const uint32_t c = ShapeColor(color);
  VERTEX2DCOLOR vertices[kMaxShapeCorners];
  for (int i = 0; i < count; ++i) vertices[i] = VERTEX2DCOLOR{xy[i * 2], xy[i * 2 + 1], DrawSettings.drawZ, 1.0f, c};
  const auto type = static_cast<D3DPRIMITIVETYPE>(primitiveType);
  UINT primitives = static_cast<UINT>(count);
  // Example: 3 vertices in a line list draw one line. A single vertex in a line list gives 0
  // primitives, so the call returns 0 without drawing, though the states are already applied.
  if (type == D3DPT_LINELIST) primitives = static_cast<UINT>(count / 2);
  if (type == D3DPT_LINESTRIP) primitives = static_cast<UINT>(count - 1);
  if (type == D3DPT_TRIANGLELIST) primitives = static_cast<UINT>(count / 3);
  if (primitives == 0) return 0;
  SetFvfCached(kShapeFvf);
  Direct3DDevice9_DrawPrimitiveUP(type, primitives, vertices, kShapeStride);
  return 0;
}

int G_D3D_DrawCircle(int x, int y, int rx, int ry, uint32_t color, int fill) {
  RenderVertexBuffer(0);
  if (!IsD3DDeviceValid() || rx == 0 || ry == 0) return -1;
  if (rx < 0) rx = -rx;
  if (ry < 0) ry = -ry;
  BeginSceneIfNeeded();
  ApplyDrawStates(nullptr, nullptr, kDrawColorModulate);
  int red = 0;
  int green = 0;
  int blue = 0;
  GetColorRGB(color, &red, &green, &blue);
  const uint32_t diffuse = DrawSettings.diffuseColor;
  // Each colour channel is scaled by the diffuse channel over 255: red 200 with diffuse red 128
  // gives 200 * 128 / 255 = 100. Alpha is copied from the diffuse colour.
  const uint32_t vertexColor = (diffuse & 0xFF000000u) |
                               (static_cast<uint32_t>(red * static_cast<int>((diffuse >> 16) & 0xFF) / 255) << 16) |
                               (static_cast<uint32_t>(green * static_cast<int>((diffuse >> 8) & 0xFF) / 255) << 8) |
                               static_cast<uint32_t>(blue * static_cast<int>(diffuse & 0xFF) / 255);
  const ShapeClip clip = {DrawArea.area.left, DrawArea.area.top, DrawArea.area.right, DrawArea.area.bottom};
  SetFvfCached(kShapeFvf);

  if (!fill) {
    ShapeBatch points(vertexColor, D3DPT_POINTLIST, kShapeVertices);
    int lastX = -1;
    int lastY = -1;
    WalkQuadrant(rx, ry, [&](int dx, int dy) {
      // Steps repeated back to back are skipped, so a point is not added twice in a row.
      if (dx == lastX && dy == lastY) return;
      lastX = dx;
      lastY = dy;
      // The mirrored pixels, each once even on an axis.
      const int xs[2] = {x + dx, x - dx};
      const int ys[2] = {y + dy, y - dy};
      // On an axis the mirror is the same pixel, so that pixel is added only once.
      for (int i = 0; i < (dx == 0 ? 1 : 2); ++i) {
        for (int j = 0; j < (dy == 0 ? 1 : 2); ++j) {
          if (clip.Inside(xs[i], ys[j])) points.Add(static_cast<float>(xs[i]), static_cast<float>(ys[j]));
        }
      }
    });
    points.Flush();
    return 0;
  }

  // Each row is drawn once, by the first (widest) step that reaches it.
  const int rows = clip.bottom > 0 ? clip.bottom : 1;
  auto* drawn = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(rows)));
  if (drawn == nullptr) ErrorExit(SJIS("メモリの確保に失敗しました in G_D3D_DrawCircle"));
  ShapeBatch lines(vertexColor, D3DPT_LINELIST, kLineVertices);
  WalkQuadrant(rx, ry, [&](int dx, int dy) {
    const int spanRows[2] = {y + dy, y - dy};
    for (int k = 0; k < (dy == 0 ? 1 : 2); ++k) {
      const int row = spanRows[k];
      // A row that is already flagged was reached earlier. For each dy, the walk reaches it first
      // at its largest dx, so the first span drawn for a row is its widest.
      if (row < clip.top || row >= clip.bottom || drawn[row]) continue;
      int left = x - dx;
      int right = x + dx;
      if (right < clip.left || left >= clip.right) continue;
      if (left < clip.left) left = clip.left;
      if (right > clip.right - 1) right = clip.right - 1;
      lines.Add(static_cast<float>(left), static_cast<float>(row));
      // The span ends at right + 1 so that it reaches the right column.
      lines.Add(static_cast<float>(right + 1), static_cast<float>(row));
      drawn[row] = 1;
    }
  });
  lines.Flush();
  MemFree(drawn);
  return 0;
}
