// Lines and line lists: one straight line from its start point, drawn, to
// its end point, left out, clipped to the draw area through the slopes of
// the given end points; then stepped along its longer axis with an error
// term that starts at 0. The colour takes the draw bright as boxes do.
#include <algorithm>

#include "runtime/core/math_functions.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/shape_pixel.h"

namespace memimg {

namespace {

constexpr int kLineWords = 6;

struct LineWalk {
  uint8_t* first;
  ptrdiff_t stepX;  // bytes to the next column in the line's direction
  ptrdiff_t stepY;
  int32_t dx;  // lengths along the two axes
  int32_t dy;
};

template <int Bits, int Mode>
struct LineLoop {
  static void Run(const LineWalk& l, const BlendContext& c, uint32_t colour) {
    uint8_t* dp = l.first;
    const bool alongX = l.dx >= l.dy;
    const int32_t major = alongX ? l.dx : l.dy;
    const int32_t minor = alongX ? l.dy : l.dx;
    const ptrdiff_t majorStep = alongX ? l.stepX : l.stepY;
    const ptrdiff_t minorStep = alongX ? l.stepY : l.stepX;
    int32_t error = 0;
    for (int32_t i = 0; i < major; ++i) {
      StoreDest<Bits>(dp, Blend<kFlatKey<Bits, Mode>, false>(c, colour, LoadDest<Bits>(dp), 0, 0));
      dp += majorStep;
      error += minor;
      if (error >= major) {
        dp += minorStep;
        error -= major;
      }
    }
  }
};

using LineFn = void (*)(const LineWalk&, const BlendContext&, uint32_t);
constexpr auto kLineLoops = FlatLoopTable<LineLoop, LineFn>();

}  // namespace

}  // namespace memimg

void DrawLineMemImg(MEMIMG* dest, int x1, int y1, int x2, int y2, uint32_t color) {
  using namespace memimg;
  // Lines write by the format alone: a palette or alpha image is refused as
  // boxes refuse it.
  if (!CheckShapeDestination(dest)) return;
  RECT area;
  if (!DrawAreaIn(dest, &area)) return;
  const int32_t l = area.left;
  const int32_t t = area.top;
  const int32_t r = area.right;
  const int32_t b = area.bottom;
  if (std::max(y1, y2) < t || std::min(y1, y2) >= b || std::min(x1, x2) >= r || std::max(x1, x2) < l) return;
  // Slopes and intercepts of the given end points; every clip point is
  // computed from them.
  const double dxdy = y1 == y2 ? 0.0 : static_cast<double>(static_cast<int64_t>(x2) - x1) / (static_cast<int64_t>(y2) - y1);
  const double dydx = x1 == x2 ? 0.0 : static_cast<double>(static_cast<int64_t>(y2) - y1) / (static_cast<int64_t>(x2) - x1);
  const double cx = x1 - dxdy * y1;
  const double cy = y1 - dydx * x1;
  // A point moved onto the clip value `to` of one axis, the other coordinate
  // from that axis's slope and intercept.
  auto clip = [](int32_t* along, int32_t* across, int32_t to, double intercept, double slope) {
    *along = to;
    *across = DoubleToInt(intercept + slope * to);
  };
  if (x1 < l) {
    clip(&x1, &y1, l, cy, dydx);
  } else if (x1 >= r) {
    clip(&x1, &y1, r - 1, cy, dydx);
  }
  if (x2 < l) {
    clip(&x2, &y2, l - 1, cy, dydx);
  } else if (x2 >= r) {
    clip(&x2, &y2, r, cy, dydx);
  }
  if (y1 < t) {
    clip(&y1, &x1, t, cx, dxdy);
  } else if (y1 >= b) {
    clip(&y1, &x1, b - 1, cx, dxdy);
  }
  if (y2 < t) {
    clip(&y2, &x2, t - 1, cx, dxdy);
  } else if (y2 >= b) {
    clip(&y2, &x2, b, cx, dxdy);
  }
  // The start inside the draw area, the left-out end at most one pixel out.
  x1 = std::clamp(x1, l, r - 1);
  y1 = std::clamp(y1, t, b - 1);
  x2 = std::clamp(x2, l - 1, r);
  y2 = std::clamp(y2, t - 1, b);

  LineWalk w{};
  w.dx = x2 - x1;
  w.dy = y2 - y1;
  if (w.dx == 0 && w.dy == 0) return;
  const int bits = DepthOf(dest->Base);
  const int cell = bits / 8;
  const int pitch = dest->Base->Pitch;
  w.stepX = w.dx < 0 ? -cell : cell;
  w.stepY = w.dy < 0 ? -pitch : pitch;
  w.dx = w.dx < 0 ? -w.dx : w.dx;
  w.dy = w.dy < 0 ? -w.dy : w.dy;
  w.first = dest->Pixels + static_cast<ptrdiff_t>(y1) * pitch + static_cast<ptrdiff_t>(x1) * cell;
  const int mode = LoopModeNow(false);
  if (mode < 0) return;
  const uint32_t colour = BrightByShift(bits, bits == 16 ? color & 0xFFFF : color);
  kLineLoops[static_cast<size_t>(FlatIndex(bits, mode))](w, MakeBlendContext(nullptr), colour);
}

void DrawLineSetMemImg(MEMIMG* dest, const int32_t* lines, int count) {
  if (lines == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const int32_t* line = lines + static_cast<ptrdiff_t>(i) * memimg::kLineWords;
    DrawLineMemImg(dest, line[0], line[1], line[2], line[3], static_cast<uint32_t>(line[4]));
  }
}
