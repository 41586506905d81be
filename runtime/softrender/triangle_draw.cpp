// Triangles, flat in one colour or texture-mapped from a source image. The
// set-up puts the vertices at their pixels' centres in 14.18 fixed point,
// orders them by x (the texture origin is the leftmost) and by y, makes the
// texture gradients and the left and right edges; the scan steps both edges
// row by row from the top vertex's row, and each row's span runs from the
// left edge's column to the right edge's, both included, clipped to the draw
// area. The bottom vertex's row is never drawn.
//
// Each span loop is generated per key: flat ones per depth and mode,
// textured ones per depth, source kind, mode, blend image, bright and
// transparency, with the texel rules of texel_rules.h.
#include "runtime/core/math_functions.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/mapped_span.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/shape_pixel.h"
#include "runtime/softrender/texel_rules.h"

namespace memimg {

namespace {

constexpr int32_t kFixedOne = 1 << kFixedShift;
constexpr uint32_t kPixelCentre = 0x20000;
constexpr double kFixedUnit = 3.814697265625e-6;  // 2^-18
// Coordinates whose 14.18 values and differences fit 32 bits.
constexpr int32_t kMinCoord = -8192;
constexpr int32_t kMaxCoord = 8191;
constexpr int32_t kMaxSpread = 8191;
// Sources whose size in 14.18 fits the unsigned bounds test.
constexpr int kMaxTexelSide = 16383;

// The integer part of a 14.18 value, truncated toward zero.
int32_t IntPart(int32_t v) { return v / kFixedOne; }

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

struct Edge {
  int32_t start;   // 14.18
  int32_t step;    // 14.18 per row
  int32_t height;  // rows
};

struct Setup {
  Edge left[2];
  Edge right[2];
  int leftCount;
  int rightCount;
  int32_t firstRow;       // the top vertex's row
  int32_t leftSecondRow;  // the row where the left list's second edge starts
  // Texture mapping from the texture origin, the leftmost vertex.
  uint32_t originU, originV;
  int32_t originX, originY;
  uint32_t dudx, dudy, dvdx, dvdy;
  RECT area;
};

// Steps 1 to 5 of the set-up; false when nothing is drawn.
bool SetUpTriangle(const int32_t v[3][4], Setup* s) {
  for (int i = 0; i < 3; ++i) {
    if (v[i][0] < kMinCoord || v[i][0] > kMaxCoord || v[i][1] < kMinCoord || v[i][1] > kMaxCoord) return false;
    for (int j = 0; j < i; ++j) {
      if (v[i][0] - v[j][0] > kMaxSpread || v[j][0] - v[i][0] > kMaxSpread || v[i][1] - v[j][1] > kMaxSpread ||
          v[j][1] - v[i][1] > kMaxSpread) {
        return false;
      }
    }
  }
  int32_t X[3];
  int32_t Y[3];
  uint32_t U[3];
  uint32_t V[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = static_cast<int32_t>((static_cast<uint32_t>(v[i][0]) << kFixedShift) + kPixelCentre);
    Y[i] = static_cast<int32_t>((static_cast<uint32_t>(v[i][1]) << kFixedShift) + kPixelCentre);
    U[i] = static_cast<uint32_t>(v[i][2]) << kFixedShift;
    V[i] = static_cast<uint32_t>(v[i][3]) << kFixedShift;
  }
  // Both orders by exchange sort in one loop; not stable.
  int xo[3] = {0, 1, 2};
  int yo[3] = {0, 1, 2};
  for (int i = 0; i < 2; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (X[xo[i]] > X[xo[j]]) std::swap(xo[i], xo[j]);
      if (Y[yo[i]] > Y[yo[j]]) std::swap(yo[i], yo[j]);
    }
  }

  // Gradients from the texture origin A0, in 32-bit products.
  const int a0 = xo[0];
  const int64_t dx1 = v[xo[1]][0] - v[a0][0];
  const int64_t dx2 = v[xo[2]][0] - v[a0][0];
  const int64_t dy1 = v[xo[1]][1] - v[a0][1];
  const int64_t dy2 = v[xo[2]][1] - v[a0][1];
  const int64_t du1 = static_cast<int64_t>(v[xo[1]][2]) - v[a0][2];
  const int64_t du2 = static_cast<int64_t>(v[xo[2]][2]) - v[a0][2];
  const int64_t dv1 = static_cast<int64_t>(v[xo[1]][3]) - v[a0][3];
  const int64_t dv2 = static_cast<int64_t>(v[xo[2]][3]) - v[a0][3];
  const int32_t d = Wrap(dy1 * dx2 - dy2 * dx1);
  if (d == 0) return false;
  auto gradient = [d](int64_t numerator) {
    return static_cast<uint32_t>(DoubleToInt(static_cast<double>(Wrap(numerator)) * 262144.0 / d));
  };
  s->dudx = gradient(dy1 * du2 - dy2 * du1);
  s->dudy = gradient(du1 * dx2 - dx1 * du2);
  s->dvdx = gradient(dy1 * dv2 - dy2 * dv1);
  s->dvdy = gradient(dv1 * dx2 - dv2 * dx1);
  s->originU = U[a0];
  s->originV = V[a0];
  s->originX = IntPart(X[a0]);
  s->originY = IntPart(Y[a0]);

  const int t = yo[0];
  const int m = yo[1];
  const int b = yo[2];
  auto edge = [&](int from, int to, int32_t startX, Edge* e) {
    e->height = v[to][1] - v[from][1];
    if (e->height == 0) return false;
    e->start = startX;
    e->step = Wrap((static_cast<int64_t>(X[to]) - startX) / e->height);
    return true;
  };
  s->leftCount = s->rightCount = 1;
  s->firstRow = IntPart(Y[t]);
  s->leftSecondRow = IntPart(Y[m]);
  if (Y[t] == Y[m]) {
    const int lt = X[t] <= X[m] ? t : m;
    const int rt = lt == t ? m : t;
    return edge(lt, b, X[lt], &s->left[0]) && edge(rt, b, X[rt], &s->right[0]);
  }
  if (Y[m] == Y[b]) {
    const int lb = X[m] <= X[b] ? m : b;
    const int rb = lb == m ? b : m;
    return edge(t, lb, X[t], &s->left[0]) && edge(t, rb, X[t], &s->right[0]);
  }
  const double s1 = static_cast<double>(static_cast<int64_t>(X[m]) - X[t]) /
                    (static_cast<double>(static_cast<int64_t>(Y[m]) - Y[t]) * kFixedUnit);
  const double s2 = static_cast<double>(static_cast<int64_t>(X[b]) - X[t]) /
                    (static_cast<double>(static_cast<int64_t>(Y[b]) - Y[t]) * kFixedUnit);
  if (s1 < s2) {
    s->leftCount = 2;
    return edge(t, m, X[t], &s->left[0]) && edge(m, b, X[m], &s->left[1]) && edge(t, b, X[t], &s->right[0]);
  }
  s->rightCount = 2;
  return edge(t, b, X[t], &s->left[0]) && edge(t, m, X[t], &s->right[0]) && edge(m, b, X[m] + 1, &s->right[1]);
}

// The scan: span(y, first column, last column) for every row the edges
// pass, in order; a middle vertex on the left restarts at its own row.
template <class Span>
void Scan(const Setup& s, Span span) {
  int32_t y = s.firstRow;
  uint32_t xl = static_cast<uint32_t>(s.left[0].start);
  uint32_t xr = static_cast<uint32_t>(s.right[0].start);
  int32_t stepL = s.left[0].step;
  int32_t stepR = s.right[0].step;
  int32_t nl = s.left[0].height;
  int32_t nr = s.right[0].height;
  int li = 0;
  int ri = 0;
  for (;;) {
    span(y, IntPart(static_cast<int32_t>(xl)), IntPart(static_cast<int32_t>(xr)));
    xl += static_cast<uint32_t>(stepL);
    xr += static_cast<uint32_t>(stepR);
    --nr;
    --nl;
    ++y;
    if (nl == 0) {
      if (++li == s.leftCount) return;
      xl = static_cast<uint32_t>(s.left[li].start);
      stepL = s.left[li].step;
      nl = s.left[li].height;
      y = s.leftSecondRow;
    }
    if (nr == 0) {
      if (++ri == s.rightCount) return;
      xr = static_cast<uint32_t>(s.right[ri].start);
      stepR = s.right[ri].step;
      nr = s.right[ri].height;
    }
  }
}

// A row's span from xa to xb, both included, cut to the draw area: false
// when nothing of it is drawn, else its first column and pixel count.
bool ClipSpan(const RECT& area, int32_t y, int32_t xa, int32_t xb, int32_t* x, int32_t* count) {
  int64_t first = xa;
  int64_t n = static_cast<int64_t>(xb) - xa;
  if (first < area.left) {
    n -= area.left - first;
    first = area.left;
  }
  n += 1;
  if (y < area.top || y >= area.bottom || first >= area.right || n <= 0) return false;
  if (n > area.right - first) n = area.right - first;
  *x = static_cast<int32_t>(first);
  *count = static_cast<int32_t>(n);
  return true;
}

struct Target {
  uint8_t* pixels;
  int pitch;
};

template <int Bits, int Mode>
struct FlatTriangle {
  static void Run(const Setup& s, const Target& t, const BlendContext& c, uint32_t colour) {
    Scan(s, [&](int32_t y, int32_t xa, int32_t xb) {
      int32_t x = 0;
      int32_t count = 0;
      if (!ClipSpan(s.area, y, xa, xb, &x, &count)) return;
      FlatRow<Bits, Mode>(c, colour, t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + x * (Bits / 8), count);
    });
  }
};

using FlatFn = void (*)(const Setup&, const Target&, const BlendContext&, uint32_t);
constexpr auto kFlatTriangles = FlatLoopTable<FlatTriangle, FlatFn>();

template <LoopKey K>
struct TexturedTriangle {
  static void Run(const Setup& s, const Target& t, const MappedSource& tex, const BlendContext& c) {
    Scan(s, [&](int32_t y, int32_t xa, int32_t xb) {
      int32_t x = 0;
      int32_t count = 0;
      if (!ClipSpan(s.area, y, xa, xb, &x, &count)) return;
      // The mapping at the first pixel processed, in wrapping 32-bit products.
      const uint32_t ox = static_cast<uint32_t>(x) - static_cast<uint32_t>(s.originX);
      const uint32_t oy = static_cast<uint32_t>(y) - static_cast<uint32_t>(s.originY);
      MappedSpan<K, TexelRules>(tex, c, s.originU + ox * s.dudx + oy * s.dudy, s.originV + ox * s.dvdx + oy * s.dvdy,
                                s.dudx, s.dvdx, t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + x * (K.bits / 8),
                                count);
    });
  }
};

using TexturedFn = void (*)(const Setup&, const Target&, const MappedSource&, const BlendContext&);
constexpr auto kTexturedTriangles = LoopTable<TexturedTriangle, TexturedFn>();

}  // namespace

}  // namespace memimg

void DrawPolygonMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t vertices[3][4], int transFlag,
                       const MEMIMG* blendImage, uint32_t color) {
  using namespace memimg;
  if (vertices == nullptr || !CheckShapeDestination(dest)) return;
  if (src != nullptr) {
    if (!CheckBlitImages(dest, src)) return;
    if (src->Width > kMaxTexelSide || src->Height > kMaxTexelSide) return;
    // The blend image is read at the texel's own column and row.
    if (blendImage != nullptr && !BlendImageCovers(blendImage, src->Width, src->Height)) return;
  }
  Setup s{};
  if (!DrawAreaIn(dest, &s.area)) return;
  if (!SetUpTriangle(vertices, &s)) return;
  const MEMIMGBASE* db = dest->Base;
  const int mode = LoopModeNow(src != nullptr && src->Base->UsePalette);
  if (mode < 0) return;
  const Target target{dest->Pixels, db->Pitch};
  const int bits = DepthOf(db);
  if (src == nullptr) {
    const uint32_t colour = BrightByTable(bits, bits == 16 ? color & 0xFFFF : color);
    kFlatTriangles[static_cast<size_t>(FlatIndex(bits, mode))](s, target, MakeBlendContext(nullptr), colour);
    return;
  }
  const LoopKey key{bits, SourceOf(src->Base), mode, blendImage != nullptr, !FullBrightNow(), transFlag != 0};
  kTexturedTriangles[static_cast<size_t>(IndexOfKey(key))](s, target, MapSource(src, blendImage),
                                                          MakeBlendContext(src));
}
