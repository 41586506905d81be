// Quadrilaterals: a whole source drawn onto four free corner points as two
// textured triangles that meet on the diagonal from the second point to the
// third. The bounding box, widened by 2 pixels at the left and top and 4 at
// the right and bottom, must meet the draw area; each triangle clips itself.
#include <cstdint>

#include "runtime/core/math3d.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"

namespace {

constexpr int kMarginLow = 2;
constexpr int kMarginHigh = 4;

}  // namespace

void DrawQuadMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t* points, int transFlag, const MEMIMG* blendImage) {
  if (dest == nullptr || src == nullptr || points == nullptr || !CheckValidMemImg(src)) return;
  int32_t p[8];
  for (int i = 0; i < 8; ++i) p[i] = points[i];
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  for (int i = 1; i < 4; ++i) {
    if (p[i * 2] > p[maxX * 2]) maxX = i;
    if (p[i * 2] < p[minX * 2]) minX = i;
    if (p[i * 2 + 1] > p[maxY * 2 + 1]) maxY = i;
    if (p[i * 2 + 1] < p[minY * 2 + 1]) minY = i;
  }
  const auto widen = [](int64_t v) {
    return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  RECT box = {widen(static_cast<int64_t>(p[minX * 2]) - kMarginLow), widen(static_cast<int64_t>(p[minY * 2 + 1]) - kMarginLow),
              widen(static_cast<int64_t>(p[maxX * 2]) + kMarginHigh), widen(static_cast<int64_t>(p[maxY * 2 + 1]) + kMarginHigh)};
  const int32_t* a = MemImgState.DrawArea;
  const RECT area = {a[0], a[1], a[2], a[3]};
  ClipRect(&box, &area);
  if (box.left == box.right || box.top == box.bottom) return;
  const int32_t w = src->Width;
  const int32_t h = src->Height;
  const int32_t first[3][4] = {{p[0], p[1], 0, 0}, {p[2], p[3], w, 0}, {p[4], p[5], 0, h}};
  const int32_t second[3][4] = {{p[2], p[3], w, 0}, {p[4], p[5], 0, h}, {p[6], p[7], w, h}};
  DrawPolygonMemImg(dest, src, first, transFlag, blendImage, 0);
  DrawPolygonMemImg(dest, src, second, transFlag, blendImage, 0);
}
