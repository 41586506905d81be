/*
 * Rasterises triangles, boxes, lines and ellipses pixel by pixel into 2- or 4-byte images without
 * a palette. Each draw clips to the intersection of the global draw area and the destination. It
 * then writes through a ShapePen for a flat colour or a TexelWriter for source texels. Both hold a
 * PixelBlend that copies the blend mode, parameter and brightness from MemImgState when it is
 * constructed, so a change to the state affects the next pen built. Pixels are read and written
 * with memcpy at row y times the pitch from the view's pixel pointer.
 */
#include "runtime/softrender/memimg_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// Words in each DrawLineSetMemImg record; the sixth word is skipped.
constexpr int kLineWords = 6;

struct Clip {
  int left, top, right, bottom;
};

// The draw area inside the destination.
Clip ClipOf(const MEMIMG* dest) {
  // The draw area as stored, clamped to the destination. A right edge below the left leaves the
  // loops that use it empty.
  const int32_t* a = MemImgState.DrawArea;
  Clip c = {a[0], a[1], a[2], a[3]};
  if (c.left < 0) c.left = 0;
  if (c.top < 0) c.top = 0;
  if (c.right > dest->Width) c.right = dest->Width;
  if (c.bottom > dest->Height) c.bottom = dest->Height;
  return c;
}

// Only 16- and 32-bit direct-colour images pass; every draw here refuses palette and 8-bit images.
bool Usable(const MEMIMG* image) {
  return image != nullptr && CheckValidMemImg(image) && image->Base->ColorData != nullptr &&
         (image->Base->ColorData->PixelByte == 2 || image->Base->ColorData->PixelByte == 4) && !image->Base->UsePalette;
}

// Callers keep x and y inside the image; nothing is bounds-checked here.
uint32_t Read(const MEMIMG* image, int x, int y) {
  const uint8_t* p = image->Pixels + static_cast<int64_t>(y) * image->Base->Pitch;
  if (image->Base->ColorData->PixelByte == 2) {
    uint16_t v;
    std::memcpy(&v, p + x * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, p + x * 4, 4);
  return v;
}

void Write(MEMIMG* image, int x, int y, uint32_t value) {
  uint8_t* p = image->Pixels + static_cast<int64_t>(y) * image->Base->Pitch;
  if (image->Base->ColorData->PixelByte == 2) {
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(p + x * 2, &v, 2);
  } else {
    std::memcpy(p + x * 4, &value, 4);
  }
}

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The draw state of one call: the blend mode with its parameter and the
// draw brightness, applied to every pixel a routine writes. "Plain" (no
// blending, full brightness, an opaque source) writes the value as it is.
class PixelBlend {
 public:
  // Folds the many blend modes onto the few that Apply computes; for example, 10 and 12 draw as 1,
  // and 11 draws as 4.
  PixelBlend() {
    mode_ = MemImgState.BlendMode;
    // Modes that draw as "none" on the device, and the second additive.
    if (mode_ == 6 || mode_ == 7 || mode_ == 14) mode_ = 0;
    if (mode_ == 5 || mode_ == 13) mode_ = 2;
    if (mode_ == 16) mode_ = 3;
    if (mode_ == 10 || mode_ == 12) mode_ = 1;
    if (mode_ == 11) mode_ = 4;
    // The parameter is clamped to 0..255 so that the weight below stays within a byte.
    param_ = ClampByte(MemImgState.BlendParam);
    // Brightness splits into per-channel factors. 0x80FFFF gives red 128, so a red of 200 becomes
    // 200 * 128 / 255 = 100.
    const uint32_t bright = MemImgState.DrawBright & 0xFFFFFF;
    red_ = static_cast<int>(bright >> 16);
    green_ = static_cast<int>((bright >> 8) & 0xFF);
    blue_ = static_cast<int>(bright & 0xFF);
    // Plain lets callers skip splitting the colour into channels and write raw values.
    plain_ = mode_ == 0 && bright == 0xFFFFFF;
  }
  bool Plain() const { return plain_; }
  // Source colour and alpha (0..255) onto the destination pixel.
  void Apply(MEMIMG* dest, int x, int y, int r, int g, int b, int a) const {
    r = r * red_ / 255;
    g = g * green_ / 255;
    b = b * blue_ / 255;
    const COLORDATA* cd = dest->Base->ColorData;
    // Opaque mode 0, and any mode outside 0..15, overwrite the pixel without reading it.
    if ((mode_ == 0 && a == 255) || mode_ < 0 || mode_ > 15) {
      Write(dest, x, y, GetColorValue(cd, r, g, b, 255));
      return;
    }
    int dr = 0;
    int dg = 0;
    int db = 0;
    SplitColorValue(cd, Read(dest, x, y), &dr, &dg, &db, nullptr);
    // The share of the source: its alpha, and the parameter in the modes
    // that weigh by it.
    const int weight = mode_ == 0 || mode_ == 4 || mode_ == 9 ? a : a * param_ / 255;
    switch (mode_) {
      case 0:
      case 1:
        dr += (r - dr) * weight / 255;
        dg += (g - dg) * weight / 255;
        db += (b - db) * weight / 255;
        break;
      case 2:
        dr += r * weight / 255;
        dg += g * weight / 255;
        db += b * weight / 255;
        break;
      case 3:
        dr -= r * weight / 255;
        dg -= g * weight / 255;
        db -= b * weight / 255;
        break;
      case 4:
        // Multiply: neither alpha nor the parameter takes part.
        dr = dr * r / 255;
        dg = dg * g / 255;
        db = db * b / 255;
        break;
      case 8:
        // Mode 8 leaves the pixel as it was.
        return;
      case 9:
        // Inversion ignores the source colour.
        dr = 255 - dr;
        dg = 255 - dg;
        db = 255 - db;
        break;
      case 15:
        // Premultiplied source: added whole, the destination kept by
        // what its alpha leaves.
        dr = r * param_ / 255 + dr * (255 - weight) / 255;
        dg = g * param_ / 255 + dg * (255 - weight) / 255;
        db = b * param_ / 255 + db * (255 - weight) / 255;
        break;
      default:
        break;
    }
    // Sums and differences are clamped to 0..255 before packing.
    Write(dest, x, y, GetColorValue(cd, ClampByte(dr), ClampByte(dg), ClampByte(db), 255));
  }

 private:
  int mode_;
  int param_;
  int red_, green_, blue_;
  bool plain_;
};

// A shape's colour value written through the call's blend.
class ShapePen {
 public:
  // The colour is split into channels only when blending needs them. Plain drawing writes it raw,
  // so it has to be a pixel value in the destination's format.
  ShapePen(const MEMIMG* dest, uint32_t color) : color_(color) {
    if (!blend_.Plain()) SplitColorValue(dest->Base->ColorData, color, &r_, &g_, &b_, nullptr);
  }
  void Put(MEMIMG* dest, int x, int y) const {
    if (blend_.Plain()) {
      Write(dest, x, y, color_);
    } else {
      blend_.Apply(dest, x, y, r_, g_, b_, 255);
    }
  }

 private:
  PixelBlend blend_;
  uint32_t color_;
  int r_ = 0, g_ = 0, b_ = 0;
};

// Copies source pixels into the destination's format, skipping the
// transparent ones; a source with alpha is blended by it.
class TexelWriter {
 public:
  TexelWriter(MEMIMG* dest, const MEMIMG* src, int trans) : dest_(dest), src_(src), trans_(trans) {
    // A raw copy is allowed when pixel sizes and red masks match and the source carries no alpha
    // to weigh.
    same_ = dest->Base->ColorData->PixelByte == src->Base->ColorData->PixelByte &&
            dest->Base->ColorData->RedMask == src->Base->ColorData->RedMask && !src->Base->UseAlpha;
    // The key comparison ignores the top byte of 4-byte pixels, so an alpha byte does not prevent
    // a match.
    const uint32_t keyMask = src->Base->ColorData->PixelByte == 2 ? 0xFFFFu : 0xFFFFFFu;
    key_ = src->Base->TransColor & keyMask;
    keyMask_ = keyMask;
  }
  void Put(int dx, int dy, int sx, int sy) {
    const uint32_t value = Read(src_, sx, sy);
    // Transparency, by key or by zero alpha, is tested only when trans is set.
    if (trans_) {
      if ((value & keyMask_) == key_) return;
      if (src_->Base->UseAlpha && (value & src_->Base->ColorData->AlphaMask) == 0) return;
    }
    if (same_ && blend_.Plain()) {
      Write(dest_, dx, dy, value);
      return;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
    SplitColorValue(src_->Base->ColorData, value, &r, &g, &b, src_->Base->UseAlpha ? &a : nullptr);
    // Source alpha weighs the pixel only when transparency is on; otherwise texels are opaque.
    if (!src_->Base->UseAlpha || !trans_) a = 255;
    if (blend_.Plain() && a == 255) {
      Write(dest_, dx, dy, GetColorValue(dest_->Base->ColorData, r, g, b, 255));
      return;
    }
    blend_.Apply(dest_, dx, dy, r, g, b, a);
  }

 private:
  MEMIMG* dest_;
  const MEMIMG* src_;
  int trans_;
  PixelBlend blend_;
  bool same_;
  uint32_t key_;
  uint32_t keyMask_;
};

// Both ends are inclusive and may come in either order, and the span is cut to the clip. A row
// outside the clip draws nothing.
void Span(MEMIMG* dest, const Clip& c, int y, int x1, int x2, const ShapePen& pen) {
  if (y < c.top || y >= c.bottom) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x1 < c.left) x1 = c.left;
  if (x2 >= c.right) x2 = c.right - 1;
  for (int x = x1; x <= x2; ++x) pen.Put(dest, x, y);
}

void Plot(MEMIMG* dest, const Clip& c, int x, int y, const ShapePen& pen) {
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) pen.Put(dest, x, y);
}

}  // namespace

// Draws one triangle over its bounding box. A pixel is drawn when all three barycentric weights at
// its centre are non-negative, so edge pixels count, and dividing by the signed area makes either
// winding work. Textured drawing interpolates u and v with the same weights, truncates them to a
// texel, and skips texels outside the source.
void DrawPolygonMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t vertices[3][4], int trans, const MEMIMG*,
                       uint32_t color) {
  if (!Usable(dest) || (src != nullptr && !Usable(src))) return;
  const Clip c = ClipOf(dest);
  const double x0 = vertices[0][0];
  const double y0 = vertices[0][1];
  const double x1 = vertices[1][0];
  const double y1 = vertices[1][1];
  const double x2 = vertices[2][0];
  const double y2 = vertices[2][1];
  const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  // A zero signed area means collinear or repeated vertices, and nothing is drawn.
  if (area == 0.0) return;
  int minX = static_cast<int>(std::floor(std::fmin(x0, std::fmin(x1, x2))));
  int maxX = static_cast<int>(std::ceil(std::fmax(x0, std::fmax(x1, x2))));
  int minY = static_cast<int>(std::floor(std::fmin(y0, std::fmin(y1, y2))));
  int maxY = static_cast<int>(std::ceil(std::fmax(y0, std::fmax(y1, y2))));
  if (minX < c.left) minX = c.left;
  if (minY < c.top) minY = c.top;
  // The maximum bounds are exclusive, so clamping them to the clip's right and bottom is enough.
  if (maxX > c.right) maxX = c.right;
  if (maxY > c.bottom) maxY = c.bottom;
  TexelWriter* writer = nullptr;
  // Built on dest when there is no source only so that the object exists; writer stays null and
  // the flat pen draws instead.
  TexelWriter texels(dest, src != nullptr ? src : dest, trans);
  if (src != nullptr) writer = &texels;
  const ShapePen pen(dest, color);
  for (int y = minY; y < maxY; ++y) {
    for (int x = minX; x < maxX; ++x) {
      // Barycentric weights at the pixel centre.
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
      const double w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
      const double w2 = 1.0 - w0 - w1;
      if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
      if (writer == nullptr) {
        pen.Put(dest, x, y);
        continue;
      }
      const double u = w0 * vertices[0][2] + w1 * vertices[1][2] + w2 * vertices[2][2];
      const double v = w0 * vertices[0][3] + w1 * vertices[1][3] + w2 * vertices[2][3];
      // Truncation toward zero, so a u of 2.9 samples texel 2.
      const int sx = static_cast<int>(u);
      const int sy = static_cast<int>(v);
      if (sx >= 0 && sy >= 0 && sx < src->Width && sy < src->Height) writer->Put(x, y, sx, sy);
    }
  }
}

void DrawFillBoxMemImg(MEMIMG* dest, const RECT* rect, uint32_t color) {
  if (!Usable(dest)) return;
  const Clip c = ClipOf(dest);
  const ShapePen pen(dest, color);
  // Starts at the larger of the rectangle and clip edges and stops at the smaller end; right and
  // bottom are exclusive.
  for (int y = rect->top < c.top ? c.top : rect->top; y < rect->bottom && y < c.bottom; ++y) {
    for (int x = rect->left < c.left ? c.left : rect->left; x < rect->right && x < c.right; ++x) {
      pen.Put(dest, x, y);
    }
  }
}

void DrawLineSetMemImg(MEMIMG* dest, const int32_t* lines, int count) {
  if (!Usable(dest)) return;
  const Clip c = ClipOf(dest);
  for (int i = 0; i < count; ++i) {
    const int32_t* l = lines + i * kLineWords;
    int x = l[0];
    int y = l[1];
    const int x2 = l[2];
    const int y2 = l[3];
    // A pen for each record, since each line has its own colour, so the blend state is read anew
    // for every line.
    const ShapePen pen(dest, static_cast<uint32_t>(l[4]));
    // Integer Bresenham stepping from the first point. Both ends are plotted, and each point is
    // clipped on its own.
    const int dx = std::abs(x2 - x);
    const int dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1;
    const int sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Plot(dest, c, x, y, pen);
      // Stops only on reaching the end point exactly; the err updates keep x and y moving toward
      // it.
      if (x == x2 && y == y2) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
}

void DrawCircleMemImg(MEMIMG* dest, int x, int y, int rx, int ry, uint32_t colorValue, int fill) {
  if (!Usable(dest)) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // Radii are taken as magnitudes, and a zero radius draws nothing.
  if (rx == 0 || ry == 0) return;
  const Clip c = ClipOf(dest);
  const ShapePen color(dest, colorValue);
  // Per row the half width of the ellipse; the outline joins neighbouring
  // rows so that it has no gaps.
  int previous = rx;
  for (int dy = 0; dy <= ry; ++dy) {
    const double t = 1.0 - static_cast<double>(dy) * dy / (static_cast<double>(ry) * ry);
    // The half width at row offset dy is round(rx * sqrt(1 - dy² / ry²)). For rx = ry = 5 and dy =
    // 3, sqrt(0.64) = 0.8, so half is 4.
    const int half = static_cast<int>(std::lround(rx * std::sqrt(t > 0.0 ? t : 0.0)));
    if (fill) {
      Span(dest, c, y + dy, x - half, x + half, color);
      // Row 0 is filled once; every other row is filled both above and below the centre.
      if (dy != 0) Span(dest, c, y - dy, x - half, x + half, color);
    } else {
      // When the half width drops between rows, the span from half + 1 to previous - 1 bridges the
      // step. For example, previous 5 and half 2 fill 3..4 and plot 2.
      const int inner = half < previous ? half + 1 : half;
      const int outer = previous > half ? previous - 1 : half;
      for (int sign = -1; sign <= 1; sign += 2) {
        // The centre row is drawn only once.
        if (dy == 0 && sign < 0) continue;
        const int row = y + sign * dy;
        Span(dest, c, row, x + inner, x + (dy == 0 ? half : outer), color);
        Span(dest, c, row, x - inner, x - (dy == 0 ? half : outer), color);
        Plot(dest, c, x + half, row, color);
        Plot(dest, c, x - half, row, color);
      }
    }
    previous = half;
  }
}
