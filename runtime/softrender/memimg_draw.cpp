#include "runtime/softrender/memimg_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

namespace {

constexpr int kLineWords = 6;

struct Clip {
  int left, top, right, bottom;
};

// The draw area inside the destination.
Clip ClipOf(const MEMIMG* dest) {
  const int32_t* a = MemImgState.DrawArea;
  Clip c = {a[0], a[1], a[2], a[3]};
  if (c.left < 0) c.left = 0;
  if (c.top < 0) c.top = 0;
  if (c.right > dest->Width) c.right = dest->Width;
  if (c.bottom > dest->Height) c.bottom = dest->Height;
  return c;
}

bool Usable(const MEMIMG* image) {
  return image != nullptr && CheckValidMemImg(image) && image->Base->ColorData != nullptr &&
         (image->Base->ColorData->PixelByte == 2 || image->Base->ColorData->PixelByte == 4) && !image->Base->UsePalette;
}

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

// Copies source pixels into the destination's format, skipping the
// transparent ones.
class TexelWriter {
 public:
  TexelWriter(MEMIMG* dest, const MEMIMG* src, int trans) : dest_(dest), src_(src), trans_(trans) {
    same_ = dest->Base->ColorData->PixelByte == src->Base->ColorData->PixelByte &&
            dest->Base->ColorData->RedMask == src->Base->ColorData->RedMask && !src->Base->UseAlpha;
    const uint32_t keyMask = src->Base->ColorData->PixelByte == 2 ? 0xFFFFu : 0xFFFFFFu;
    key_ = src->Base->TransColor & keyMask;
    keyMask_ = keyMask;
  }
  void Put(int dx, int dy, int sx, int sy) {
    const uint32_t value = Read(src_, sx, sy);
    if (trans_) {
      if ((value & keyMask_) == key_) return;
      if (src_->Base->UseAlpha && (value & src_->Base->ColorData->AlphaMask) == 0) return;
    }
    if (same_) {
      Write(dest_, dx, dy, value);
      return;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    SplitColorValue(src_->Base->ColorData, value, &r, &g, &b, nullptr);
    Write(dest_, dx, dy, GetColorValue(dest_->Base->ColorData, r, g, b, 255));
  }

 private:
  MEMIMG* dest_;
  const MEMIMG* src_;
  int trans_;
  bool same_;
  uint32_t key_;
  uint32_t keyMask_;
};

void Span(MEMIMG* dest, const Clip& c, int y, int x1, int x2, uint32_t color) {
  if (y < c.top || y >= c.bottom) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x1 < c.left) x1 = c.left;
  if (x2 >= c.right) x2 = c.right - 1;
  for (int x = x1; x <= x2; ++x) Write(dest, x, y, color);
}

void Plot(MEMIMG* dest, const Clip& c, int x, int y, uint32_t color) {
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) Write(dest, x, y, color);
}

}  // namespace

int DrawMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, int trans, const MEMIMG*) {
  if (!Usable(dest) || !Usable(src)) return 0;
  const Clip c = ClipOf(dest);
  TexelWriter writer(dest, src, trans);
  for (int sy = 0; sy < src->Height; ++sy) {
    const int dy = y + sy;
    if (dy < c.top || dy >= c.bottom) continue;
    for (int sx = 0; sx < src->Width; ++sx) {
      const int dx = x + sx;
      if (dx >= c.left && dx < c.right) writer.Put(dx, dy, sx, sy);
    }
  }
  return 0;
}

int DrawExtendMemImg(MEMIMG* dest, const MEMIMG* src, const RECT* rect, int trans, const MEMIMG*) {
  if (!Usable(dest) || !Usable(src) || rect->left == rect->right || rect->top == rect->bottom) return 0;
  const Clip c = ClipOf(dest);
  TexelWriter writer(dest, src, trans);
  const int left = rect->left < rect->right ? rect->left : rect->right;
  const int right = rect->left < rect->right ? rect->right : rect->left;
  const int top = rect->top < rect->bottom ? rect->top : rect->bottom;
  const int bottom = rect->top < rect->bottom ? rect->bottom : rect->top;
  const int64_t width = right - left;
  const int64_t height = bottom - top;
  for (int dy = top < c.top ? c.top : top; dy < bottom && dy < c.bottom; ++dy) {
    int64_t sy = (dy - top) * src->Height / height;
    if (rect->top > rect->bottom) sy = src->Height - 1 - sy;
    for (int dx = left < c.left ? c.left : left; dx < right && dx < c.right; ++dx) {
      int64_t sx = (dx - left) * src->Width / width;
      if (rect->left > rect->right) sx = src->Width - 1 - sx;
      writer.Put(dx, dy, static_cast<int>(sx), static_cast<int>(sy));
    }
  }
  return 0;
}

int DrawRotateMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, float angle, float scale, int trans, int turn,
                     const MEMIMG*) {
  if (!Usable(dest) || !Usable(src) || scale == 0.0f) return 0;
  const Clip c = ClipOf(dest);
  TexelWriter writer(dest, src, trans);
  const double cosA = std::cos(angle);
  const double sinA = std::sin(angle);
  const double halfW = src->Width / 2.0;
  const double halfH = src->Height / 2.0;
  const double reach = std::sqrt(halfW * halfW + halfH * halfH) * std::fabs(scale) + 1.0;
  // Each destination pixel centre maps back into the source.
  for (int dy = static_cast<int>(y - reach); dy <= static_cast<int>(y + reach); ++dy) {
    if (dy < c.top || dy >= c.bottom) continue;
    for (int dx = static_cast<int>(x - reach); dx <= static_cast<int>(x + reach); ++dx) {
      if (dx < c.left || dx >= c.right) continue;
      const double ox = dx + 0.5 - x;
      const double oy = dy + 0.5 - y;
      double sx = (ox * cosA + oy * sinA) / scale;
      const double sy = (-ox * sinA + oy * cosA) / scale + halfH;
      if (turn) sx = -sx;
      sx += halfW;
      if (sx < 0.0 || sy < 0.0 || sx >= src->Width || sy >= src->Height) continue;
      writer.Put(dx, dy, static_cast<int>(sx), static_cast<int>(sy));
    }
  }
  return 0;
}

int DrawPolygonMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t vertices[3][4], int trans, const MEMIMG*,
                      uint32_t color) {
  if (!Usable(dest) || (src != nullptr && !Usable(src))) return 0;
  const Clip c = ClipOf(dest);
  const double x0 = vertices[0][0];
  const double y0 = vertices[0][1];
  const double x1 = vertices[1][0];
  const double y1 = vertices[1][1];
  const double x2 = vertices[2][0];
  const double y2 = vertices[2][1];
  const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (area == 0.0) return 0;
  int minX = static_cast<int>(std::floor(std::fmin(x0, std::fmin(x1, x2))));
  int maxX = static_cast<int>(std::ceil(std::fmax(x0, std::fmax(x1, x2))));
  int minY = static_cast<int>(std::floor(std::fmin(y0, std::fmin(y1, y2))));
  int maxY = static_cast<int>(std::ceil(std::fmax(y0, std::fmax(y1, y2))));
  if (minX < c.left) minX = c.left;
  if (minY < c.top) minY = c.top;
  if (maxX > c.right) maxX = c.right;
  if (maxY > c.bottom) maxY = c.bottom;
  TexelWriter* writer = nullptr;
  TexelWriter texels(dest, src != nullptr ? src : dest, trans);
  if (src != nullptr) writer = &texels;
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
        Write(dest, x, y, color);
        continue;
      }
      const double u = w0 * vertices[0][2] + w1 * vertices[1][2] + w2 * vertices[2][2];
      const double v = w0 * vertices[0][3] + w1 * vertices[1][3] + w2 * vertices[2][3];
      const int sx = static_cast<int>(u);
      const int sy = static_cast<int>(v);
      if (sx >= 0 && sy >= 0 && sx < src->Width && sy < src->Height) writer->Put(x, y, sx, sy);
    }
  }
  return 0;
}

int DrawFillBoxMemImg(MEMIMG* dest, const RECT* rect, uint32_t color) {
  if (!Usable(dest)) return 0;
  const Clip c = ClipOf(dest);
  for (int y = rect->top < c.top ? c.top : rect->top; y < rect->bottom && y < c.bottom; ++y) {
    for (int x = rect->left < c.left ? c.left : rect->left; x < rect->right && x < c.right; ++x) {
      Write(dest, x, y, color);
    }
  }
  return 0;
}

int DrawLineSetMemImg(MEMIMG* dest, const int32_t* lines, int count) {
  if (!Usable(dest)) return 0;
  const Clip c = ClipOf(dest);
  for (int i = 0; i < count; ++i) {
    const int32_t* l = lines + i * kLineWords;
    int x = l[0];
    int y = l[1];
    const int x2 = l[2];
    const int y2 = l[3];
    const auto color = static_cast<uint32_t>(l[4]);
    const int dx = std::abs(x2 - x);
    const int dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1;
    const int sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Plot(dest, c, x, y, color);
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
  return 0;
}

int DrawCircleMemImg(MEMIMG* dest, int x, int y, int rx, int ry, uint32_t color, int fill) {
  if (!Usable(dest)) return 0;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) return 0;
  const Clip c = ClipOf(dest);
  // Per row the half width of the ellipse; the outline joins neighbouring
  // rows so that it has no gaps.
  int previous = rx;
  for (int dy = 0; dy <= ry; ++dy) {
    const double t = 1.0 - static_cast<double>(dy) * dy / (static_cast<double>(ry) * ry);
    const int half = static_cast<int>(std::lround(rx * std::sqrt(t > 0.0 ? t : 0.0)));
    if (fill) {
      Span(dest, c, y + dy, x - half, x + half, color);
      if (dy != 0) Span(dest, c, y - dy, x - half, x + half, color);
    } else {
      const int inner = half < previous ? half + 1 : half;
      const int outer = previous > half ? previous - 1 : half;
      for (int sign = -1; sign <= 1; sign += 2) {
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
  return 0;
}
