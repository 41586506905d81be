// Ellipses: outlines one pixel wide and filled ellipses, traced over one
// quarter from (rx, 0) towards (0, ry) by a stepping with two decision
// values and an accumulator that paces the slower axis, each traced point
// mirrored into the four quarters. The outline clips point by point to the
// draw area; the fill spans whole rows and marks each row it fills, so that
// no pixel is blended twice. The colour takes the draw bright as boxes do.
#include <cstdlib>

#include "runtime/core/debug_alloc.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/shape_pixel.h"

namespace memimg {

namespace {

// Radii whose squares fit 32 bits.
constexpr int kMaxRadius = 46340;

// The quarter's stepping. Every value fits 32 bits for radii up to
// kMaxRadius; they are kept in 64 so that nothing can overflow.
class EllipseStepper {
 public:
  EllipseStepper(int64_t rx, int64_t ry)
      : rx_(rx), ry_(ry), wide_(rx >= ry), k_(rx >= ry ? rx * rx / ry : ry * ry / rx), x_(rx), d1_(3 - 2 * rx),
        d2_(3 - 4 * rx) {}

  int64_t X() const { return x_; }
  int64_t Y() const { return y_; }
  bool xMoved() const { return xMoved_; }
  bool yMoved() const { return yMoved_; }

  void Step() {
    xMoved_ = yMoved_ = false;
    if (wide_) {
      if (d1_ < 0) {
        Feed(ry_, &y_, +1, &yMoved_);
        d2_ += 4 * y_;
        d1_ += 4 * y_ + 2;
        return;
      }
      --x_;
      xMoved_ = true;
      if (d2_ >= 0) {
        d1_ -= 4 * x_;
        d2_ += 2 - 4 * x_;
        return;
      }
      Feed(ry_, &y_, +1, &yMoved_);
    } else {
      if (d1_ < 0) {
        ++y_;
        yMoved_ = true;
        d2_ += 4 * y_;
        d1_ += 4 * y_ + 2;
        return;
      }
      Feed(rx_, &x_, -1, &xMoved_);
      if (d2_ >= 0) {
        d1_ -= 4 * x_;
        d2_ += 2 - 4 * x_;
        return;
      }
      ++y_;
      yMoved_ = true;
    }
    d1_ += 4 * (y_ - x_) + 2;
    d2_ += 4 * (y_ - x_) + 2;
  }

 private:
  // The accumulator takes `amount`; reaching the threshold moves the slower
  // coordinate by one.
  void Feed(int64_t amount, int64_t* coordinate, int direction, bool* moved) {
    a_ += amount;
    if (a_ >= k_) {
      *coordinate += direction;
      a_ -= k_;
      *moved = true;
    }
  }

  int64_t rx_, ry_;
  bool wide_;
  int64_t k_;
  int64_t x_;
  int64_t y_ = 0;
  int64_t a_ = 0;
  int64_t d1_, d2_;
  bool xMoved_ = false;
  bool yMoved_ = false;
};

// A generous bound on the quarter's steps, which end by themselves well
// within it: the slower axis moves once per threshold K of the accumulator,
// fed about once per step, and the faster one moves at most its radius and a
// half times.
int64_t StepLimit(int64_t rx, int64_t ry) {
  const int64_t k = rx >= ry ? rx * rx / ry : ry * ry / rx;
  return 2 * k + 16 * (rx + ry) + 64;
}

struct EllipseTarget {
  uint8_t* pixels;
  int pitch;
  RECT area;
  int64_t x, y, rx, ry;
  uint8_t* rowDone;  // the fill's row flags, one per image row
};

template <int Bits, int Mode>
struct EllipseLoop {
  static void Outline(const EllipseTarget& t, const BlendContext& c, uint32_t colour) {
    auto plot = [&](int64_t px, int64_t py) {
      if (px < t.area.left || px >= t.area.right || py < t.area.top || py >= t.area.bottom) return;
      uint8_t* dp = t.pixels + static_cast<ptrdiff_t>(py) * t.pitch + static_cast<ptrdiff_t>(px) * (Bits / 8);
      StoreDest<Bits>(dp, Blend<kFlatKey<Bits, Mode>, false>(c, colour, LoadDest<Bits>(dp), 0, 0));
    };
    EllipseStepper s(t.rx, t.ry);
    plot(t.x - t.rx, t.y);
    plot(t.x + t.rx, t.y);
    s.Step();
    for (int64_t steps = StepLimit(t.rx, t.ry); s.X() > 0 && steps > 0; --steps) {
      if (s.xMoved() || s.yMoved()) {
        plot(t.x - s.X(), t.y + s.Y());
        plot(t.x + s.X(), t.y + s.Y());
        plot(t.x - s.X(), t.y - s.Y());
        plot(t.x + s.X(), t.y - s.Y());
      }
      s.Step();
    }
    plot(t.x + s.X(), t.y - s.Y());
    plot(t.x - s.X(), t.y + s.Y());
  }

  static void Fill(const EllipseTarget& t, const BlendContext& c, uint32_t colour) {
    auto row = [&](int64_t r, int64_t xl, int64_t xr) {
      if (r < t.area.top || r >= t.area.bottom) return;
      if (xr < t.area.left || xl >= t.area.right) return;
      if (t.rowDone[r] != 0) return;
      t.rowDone[r] = 1;
      if (xl < t.area.left) xl = t.area.left;
      if (xr > t.area.right - 1) xr = t.area.right - 1;
      FlatRow<Bits, Mode>(c, colour, t.pixels + static_cast<ptrdiff_t>(r) * t.pitch + static_cast<ptrdiff_t>(xl) * (Bits / 8),
                          static_cast<int>(xr - xl + 1));
    };
    EllipseStepper s(t.rx, t.ry);
    row(t.y, t.x - t.rx, t.x + t.rx);
    s.Step();
    for (int64_t steps = StepLimit(t.rx, t.ry); s.X() > 0 && steps > 0; --steps) {
      if (s.yMoved()) {
        row(t.y + s.Y(), t.x - s.X(), t.x + s.X());
        row(t.y - s.Y(), t.x - s.X(), t.x + s.X());
      }
      s.Step();
    }
    row(t.y - s.Y(), t.x - s.X(), t.x + s.X());
    row(t.y + s.Y(), t.x - s.X(), t.x + s.X());
  }
};

template <int Bits, int Mode>
struct OutlineLoop {
  static void Run(const EllipseTarget& t, const BlendContext& c, uint32_t colour) {
    EllipseLoop<Bits, Mode>::Outline(t, c, colour);
  }
};

template <int Bits, int Mode>
struct FillLoop {
  static void Run(const EllipseTarget& t, const BlendContext& c, uint32_t colour) {
    EllipseLoop<Bits, Mode>::Fill(t, c, colour);
  }
};

using EllipseFn = void (*)(const EllipseTarget&, const BlendContext&, uint32_t);
constexpr auto kOutlines = FlatLoopTable<OutlineLoop, EllipseFn>();
constexpr auto kFills = FlatLoopTable<FillLoop, EllipseFn>();

}  // namespace

}  // namespace memimg

void DrawCircleMemImg(MEMIMG* dest, int x, int y, int rx, int ry, uint32_t color, int fill) {
  using namespace memimg;
  if (rx == 0 || ry == 0) return;
  // The ellipse writes by the format alone: a palette or alpha image is
  // refused.
  if (!CheckShapeDestination(dest)) return;
  EllipseTarget t{};
  if (!DrawAreaIn(dest, &t.area)) return;
  t.rx = std::llabs(rx);
  t.ry = std::llabs(ry);
  if (t.rx > kMaxRadius || t.ry > kMaxRadius) return;
  t.x = x;
  t.y = y;
  t.pixels = dest->Pixels;
  t.pitch = dest->Base->Pitch;
  const int bits = DepthOf(dest->Base);
  const uint32_t colour = BrightByShift(bits, bits == 16 ? color & 0xFFFF : color);
  const int mode = LoopModeNow(false);
  const BlendContext c = MakeBlendContext(nullptr);
  if (fill == 0) {
    if (mode >= 0) kOutlines[static_cast<size_t>(FlatIndex(bits, mode))](t, c, colour);
    return;
  }
  // One flag per image row down to the draw area's bottom.
  t.rowDone = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(t.area.bottom)));
  if (t.rowDone == nullptr) return;
  if (mode >= 0) kFills[static_cast<size_t>(FlatIndex(bits, mode))](t, c, colour);
  MemFree(t.rowDone);
}
