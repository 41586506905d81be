// The rotated image draw: a whole source turned about its centre by an angle
// and scaled, its centre on a destination pixel. The draw works backwards:
// every destination pixel of the turned rectangle's bounding box (widened by
// 2 pixels at the left and top, 4 at the right and bottom) is mapped into the
// source in 14.18 fixed point and takes the source pixel that holds the
// point; pixels that map outside the source stay as they are. The set-up
// uses single precision as the positions have always been computed; the
// loops step in integers only.
//
// The mirrored form goes to the quadrilateral draw as four corner points.
#include <cmath>

#include "runtime/core/math_functions.h"
#include "runtime/core/math3d.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/mapped_span.h"
#include "runtime/softrender/memimg_draw.h"

namespace memimg {

namespace {

constexpr float kFixedOne = 262144.0f;
constexpr int32_t kFixedDivisor = 262144;
// Beyond this size the 14.18 source coordinates no longer fit.
constexpr int kMaxSide = 8192;
constexpr int kBoxMarginLow = 2;
constexpr int kBoxMarginHigh = 4;

struct RotateWalk {
  MappedSource src;
  uint8_t* dst;  // first pixel of the clipped box
  int dstPitch;
  int cols;
  int rows;
  uint32_t u0, v0;      // source point of the box's first pixel
  uint32_t dudx, dvdx;  // per destination pixel to the right
  uint32_t dudy, dvdy;  // per destination row
};

template <LoopKey K>
struct RotateLoop {
  static void Run(const RotateWalk& r, const BlendContext& c) {
    for (int k = 0; k < r.rows; ++k) {
      MappedSpan<K>(r.src, c, r.u0 + static_cast<uint32_t>(k) * r.dudy, r.v0 + static_cast<uint32_t>(k) * r.dvdy,
                    r.dudx, r.dvdx, r.dst + static_cast<ptrdiff_t>(k) * r.dstPitch, r.cols);
    }
  }
};

using RotateFn = void (*)(const RotateWalk&, const BlendContext&);
constexpr auto kRotateLoops = LoopTable<RotateLoop, RotateFn>();

// A 14.18 value from a single-precision product, truncated toward zero.
int32_t Fixed(float value) { return FloatToInt(value); }

// The single-precision quotient of an integer by the scale, truncated.
int32_t FixedQuotient(int32_t value, float scale) {
  return FloatToInt(static_cast<float>(static_cast<double>(value) / static_cast<double>(scale)));
}

}  // namespace

}  // namespace memimg

void DrawRotateMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, float angle, float scale, int transFlag,
                      int turnFlag, const MEMIMG* blendImage) {
  using namespace memimg;
  if (!CheckBlitImages(dest, src)) return;
  // The mapping divides by the scale.
  if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return;
  if (src->Width > kMaxSide || src->Height > kMaxSide) return;
  const auto w = static_cast<uint32_t>(src->Width);
  const auto h = static_cast<uint32_t>(src->Height);

  float sine = 0.0f;
  float cosine = 0.0f;
  SinCos(angle, &sine, &cosine);
  const int32_t s = Fixed(sine * kFixedOne);
  const int32_t c = Fixed(cosine * kFixedOne);
  const float hw = static_cast<float>(w) * scale * 0.5f;
  const float hh = static_cast<float>(h) * scale * 0.5f;
  const auto cf = static_cast<float>(c);
  const auto sf = static_cast<float>(s);
  const float p = cf * hw;
  const float q = sf * hw;
  const float rr = cf * hh;
  const float ss = sf * hh;
  const uint32_t ox = static_cast<uint32_t>(x) << kFixedShift;
  const uint32_t oy = static_cast<uint32_t>(y) << kFixedShift;
  // Top-left, bottom-left, bottom-right, top-right.
  const float offsets[4][2] = {{ss - p, -rr - q}, {-p - ss, rr - q}, {p - ss, rr + q}, {p + ss, q - rr}};
  int32_t corners[4][2];
  for (int i = 0; i < 4; ++i) {
    corners[i][0] = static_cast<int32_t>(static_cast<uint32_t>(Fixed(offsets[i][0])) + ox);
    corners[i][1] = static_cast<int32_t>(static_cast<uint32_t>(Fixed(offsets[i][1])) + oy);
  }
  if (turnFlag != 0) {
    // The picture's left edge lands on the turned rectangle's right edge.
    const int order[4] = {3, 0, 2, 1};
    int32_t points[8];
    for (int i = 0; i < 4; ++i) {
      points[i * 2] = corners[order[i]][0] / kFixedDivisor;
      points[i * 2 + 1] = corners[order[i]][1] / kFixedDivisor;
    }
    DrawQuadMemImg(dest, src, points, transFlag, blendImage);
    return;
  }
  if (blendImage != nullptr && !BlendImageCovers(blendImage, src->Width, src->Height)) return;

  int32_t minX = corners[0][0];
  int32_t maxX = corners[0][0];
  int32_t minY = corners[0][1];
  int32_t maxY = corners[0][1];
  for (int i = 1; i < 4; ++i) {
    minX = corners[i][0] < minX ? corners[i][0] : minX;
    maxX = corners[i][0] > maxX ? corners[i][0] : maxX;
    minY = corners[i][1] < minY ? corners[i][1] : minY;
    maxY = corners[i][1] > maxY ? corners[i][1] : maxY;
  }
  RECT area;
  if (!DrawAreaIn(dest, &area)) return;
  RECT box = {minX / kFixedDivisor - kBoxMarginLow, minY / kFixedDivisor - kBoxMarginLow,
              maxX / kFixedDivisor + kBoxMarginHigh, maxY / kFixedDivisor + kBoxMarginHigh};
  ClipRect(&box, &area);
  if (box.left == box.right || box.top == box.bottom) return;

  const MEMIMGBASE* sb = src->Base;
  const int mode = LoopModeNow(sb->UsePalette != 0);
  if (mode < 0) return;

  RotateWalk r{};
  r.cols = box.right - box.left;
  r.rows = box.bottom - box.top;
  r.dudx = static_cast<uint32_t>(FixedQuotient(c, scale));
  r.dvdx = static_cast<uint32_t>(FixedQuotient(static_cast<int32_t>(0u - static_cast<uint32_t>(s)), scale));
  const uint32_t centreU = (w >> 1) << kFixedShift;
  const uint32_t centreV = (h >> 1) << kFixedShift;
  // The source point of a destination pixel, in wrapping 32-bit products.
  auto map = [&](int32_t px, int32_t py, uint32_t* u, uint32_t* v) {
    const uint32_t dx = static_cast<uint32_t>(px) - static_cast<uint32_t>(x);
    const uint32_t dy = static_cast<uint32_t>(py) - static_cast<uint32_t>(y);
    const auto cu = static_cast<uint32_t>(c);
    const auto su = static_cast<uint32_t>(s);
    *u = static_cast<uint32_t>(FixedQuotient(static_cast<int32_t>(dx * cu + dy * su), scale)) + centreU;
    *v = static_cast<uint32_t>(FixedQuotient(static_cast<int32_t>(dy * cu - dx * su), scale)) + centreV;
  };
  uint32_t u1 = 0;
  uint32_t v1 = 0;
  map(box.left, box.top, &r.u0, &r.v0);
  map(box.left, box.bottom, &u1, &v1);
  r.dudy = static_cast<uint32_t>(
      static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(u1)) - static_cast<int32_t>(r.u0)) / r.rows));
  r.dvdy = static_cast<uint32_t>(
      static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(v1)) - static_cast<int32_t>(r.v0)) / r.rows));
  r.src = MapSource(src, blendImage);
  r.dstPitch = dest->Base->Pitch;
  r.dst = dest->Pixels + static_cast<ptrdiff_t>(box.top) * r.dstPitch +
          static_cast<ptrdiff_t>(box.left) * dest->Base->ColorData->PixelByte;

  const BlendContext bc = MakeBlendContext(src);
  const LoopKey key{DepthOf(sb), SourceOf(sb), mode, blendImage != nullptr, !FullBrightNow(), transFlag != 0};
  kRotateLoops[static_cast<size_t>(IndexOfKey(key))](r, bc);
}
