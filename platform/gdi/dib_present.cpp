// SetDIBitsToDevice and StretchDIBits: a device-independent bitmap drawn onto
// a DC, either a window's client area (its SDL2 window surface, updated at
// once) or the bitmap selected into a memory DC.
//
// The bitmap is decoded to 32-bit pixels first (dib_decode.cpp checks it);
// drawing clips to the source bitmap and to the target, scales by nearest
// pixel as GDI does by default, and packs each pixel into the target's format
// by truncating channels as GDI does (8-bit 255 -> 5-bit 31).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/display/window_link.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/dib_decode.h"

namespace {

// Packs 0x00RRGGBB into a pixel described by masks (16, 24 or 32 bits) or
// into the index of the nearest palette entry (8 bits and fewer).
class PixelPacker {
 public:
  PixelPacker(int bitCount, DWORD r, DWORD g, DWORD b, const DWORD* palette, int paletteSize)
      : bitCount_(bitCount), palette_(palette), paletteSize_(paletteSize) {
    Init(&red_, r);
    Init(&green_, g);
    Init(&blue_, b);
  }

  uint32_t Pack(uint32_t rgb) const {
    if (bitCount_ <= 8) return Nearest(rgb);
    return Put(red_, (rgb >> 16) & 0xFF) | Put(green_, (rgb >> 8) & 0xFF) | Put(blue_, rgb & 0xFF);
  }

  void Store(uint8_t* row, int x, uint32_t value) const {
    switch (bitCount_) {
      case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(value ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
      }
      case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0xF)) : static_cast<uint8_t>((b & 0x0F) | (value << 4));
        break;
      }
      case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
      case 16:
        row[2 * x] = static_cast<uint8_t>(value);
        row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
      case 24:
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        break;
      case 32:
        std::memcpy(row + 4 * x, &value, 4);
        break;
      default:
        break;
    }
  }

 private:
  struct Channel {
    int shift = 0;
    int bits = 0;
  };

  static void Init(Channel* c, DWORD mask) {
    if (mask == 0) return;
    while (((mask >> c->shift) & 1) == 0) ++c->shift;
    while (c->shift + c->bits < 32 && ((mask >> (c->shift + c->bits)) & 1)) ++c->bits;
  }

  static uint32_t Put(const Channel& c, uint32_t v) {
    if (c.bits == 0) return 0;
    uint32_t scaled = c.bits >= 8 ? (v << (c.bits - 8)) | (c.bits > 8 ? v >> (16 - c.bits) : 0) : v >> (8 - c.bits);
    return scaled << c.shift;
  }

  uint32_t Nearest(uint32_t rgb) const {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < paletteSize_; ++i) {
      int dr = static_cast<int>((palette_[i] >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
      int dg = static_cast<int>((palette_[i] >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
      int db = static_cast<int>(palette_[i] & 0xFF) - static_cast<int>(rgb & 0xFF);
      int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return static_cast<uint32_t>(best);
  }

  int bitCount_;
  const DWORD* palette_;
  int paletteSize_;
  Channel red_, green_, blue_;
};

// Where the pixels go: rows of a window surface or of a memory DC's bitmap.
struct Target {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  SDL_Window* window = nullptr;  // updated after drawing
  SDL_Surface* surface = nullptr;  // unlocked after drawing
  std::optional<PixelPacker> packer;
};

// A rectangle with a sign folded out: a negative extent covers the pixels
// just before its origin and flips the direction.
struct Span {
  int64_t start;
  int64_t length;
  bool mirrored;
};

Span SpanOf(int origin, int extent) {
  if (extent >= 0) return {origin, extent, false};
  return {int64_t{origin} + extent + 1, -int64_t{extent}, true};
}

// The window surface lives outside any renderer, so asking for it must not
// make SDL2 put an OpenGL renderer (with a context of its own) on the window.
SDL_Surface* WindowSurface(SDL_Window* window) {
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  return SDL_GetWindowSurface(window);
}

bool OpenTarget(HDC dc, Target* t) {
  PLATFORM_DC* record = PlatformGetDc(dc);
  if (record == nullptr) return false;
  if (record->kind == PlatformDcKind::kMemory) {
    const PLATFORM_DIB_TARGET& d = record->dib;
    if (d.bits == nullptr || d.width <= 0 || d.height <= 0) return false;
    t->bits = d.bits;
    t->width = d.width;
    t->height = d.height;
    t->pitch = d.pitch;
    t->packer.emplace(d.bitCount, d.redMask, d.greenMask, d.blueMask, d.palette, d.paletteSize);
    return true;
  }
  if (record->kind != PlatformDcKind::kWindow) return false;
  SDL_Window* window = PlatformDrawingWindow(record->window);
  if (window == nullptr) return false;
  SDL_Surface* surface = WindowSurface(window);
  if (surface == nullptr) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const SDL_PixelFormat* f = surface->format;
  t->bits = static_cast<uint8_t*>(surface->pixels);
  t->width = surface->w;
  t->height = surface->h;
  t->pitch = surface->pitch;
  t->window = window;
  t->surface = surface;
  t->packer.emplace(f->BitsPerPixel == 24 ? 24 : f->BytesPerPixel * 8, f->Rmask, f->Gmask, f->Bmask,
                                      nullptr, 0);
  return true;
}

void CloseTarget(const Target& t, const Span& dx, const Span& dy) {
  if (t.surface == nullptr) return;
  if (SDL_MUSTLOCK(t.surface)) SDL_UnlockSurface(t.surface);
  int x0 = static_cast<int>(std::clamp<int64_t>(dx.start, 0, t.width));
  int x1 = static_cast<int>(std::clamp<int64_t>(dx.start + dx.length, 0, t.width));
  int y0 = static_cast<int>(std::clamp<int64_t>(dy.start, 0, t.height));
  int y1 = static_cast<int>(std::clamp<int64_t>(dy.start + dy.length, 0, t.height));
  if (x1 > x0 && y1 > y0) {
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_UpdateWindowSurfaceRects(t.window, &rect, 1);
  }
}

// Draws source rectangle (sx, sy, sw, sh) of the decoded image, in top-down
// image coordinates, onto the target rectangle (dx, dy, dw, dh), nearest
// pixel, mirrored as flagged.
void Draw(const DIB_PIXELS& image, Span sx, Span sy, Span dx, Span dy, Target* t) {
  const PixelPacker& packer = *t->packer;
  if (sx.length <= 0 || sy.length <= 0 || dx.length <= 0 || dy.length <= 0) return;
  bool flipX = sx.mirrored != dx.mirrored;
  bool flipY = sy.mirrored != dy.mirrored;
  int x0 = static_cast<int>(std::clamp<int64_t>(dx.start, 0, t->width));
  int x1 = static_cast<int>(std::clamp<int64_t>(dx.start + dx.length, 0, t->width));
  int y0 = static_cast<int>(std::clamp<int64_t>(dy.start, 0, t->height));
  int y1 = static_cast<int>(std::clamp<int64_t>(dy.start + dy.length, 0, t->height));
  for (int y = y0; y < y1; ++y) {
    int64_t i = y - dy.start;
    if (flipY) i = dy.length - 1 - i;
    int64_t srcY = sy.start + i * sy.length / dy.length;
    if (srcY < image.firstRow || srcY >= image.endRow) continue;
    const uint32_t* srcRow = &image.pixels[static_cast<size_t>(srcY) * static_cast<size_t>(image.width)];
    uint8_t* dstRow = t->bits + static_cast<ptrdiff_t>(y) * t->pitch;
    for (int x = x0; x < x1; ++x) {
      int64_t j = x - dx.start;
      if (flipX) j = dx.length - 1 - j;
      int64_t srcX = sx.start + j * sx.length / dx.length;
      if (srcX < 0 || srcX >= image.width) continue;
      packer.Store(dstRow, x, packer.Pack(srcRow[srcX]));
    }
  }
}

// The size of a BITMAPINFO as its header describes it: what the caller
// promises to have passed.
size_t InfoSize(const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  size_t size = h.biSize;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) size += 12;
  if (h.biBitCount <= 8 && h.biBitCount > 0) {
    size_t entries = h.biClrUsed == 0 ? (size_t{1} << h.biBitCount) : h.biClrUsed;
    size += 4 * std::min<size_t>(entries, size_t{1} << h.biBitCount);
  }
  return size;
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT colorUse) {
  if (info == nullptr || bits == nullptr || colorUse != DIB_RGB_COLORS) return 0;
  DIB_FORMAT format;
  if (!DibParseInfo(info, InfoSize(info), &format)) return 0;
  DIB_PIXELS image;
  if (!DibDecode(format, bits, DibBitsSize(format, lines), startScan, lines, &image)) return 0;
  Target target;
  if (!OpenTarget(dc, &target)) return 0;

  int64_t width = std::min<int64_t>(w, format.width);
  int64_t height = std::min<int64_t>(h, format.height);
  // A bottom-up bitmap counts ySrc from its lower-left corner.
  int64_t top = format.topDown ? ySrc : int64_t{format.height} - ySrc - height;
  int64_t left = xSrc;
  Span dx{xDest, 0, false};
  Span dy{yDest, 0, false};
  if (left < 0) {
    width += left;
    dx.start -= left;
    left = 0;
  }
  if (top < 0) {
    height += top;
    dy.start -= top;
    top = 0;
  }
  width = std::min<int64_t>(width, format.width - left);
  height = std::min<int64_t>(height, format.height - top);
  if (width > 0 && height > 0) {
    dx.length = width;
    dy.length = height;
    Draw(image, {left, width, false}, {top, height, false}, dx, dy, &target);
  }
  CloseTarget(target, dx, dy);
  return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(format.height)));
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop) {
  if (info == nullptr || bits == nullptr || colorUse != DIB_RGB_COLORS || rop != SRCCOPY) return GDI_ERROR;
  DIB_FORMAT format;
  if (!DibParseInfo(info, InfoSize(info), &format)) return GDI_ERROR;
  DIB_PIXELS image;
  if (!DibDecode(format, bits, DibBitsSize(format, static_cast<uint32_t>(format.height)), 0,
                 static_cast<uint32_t>(format.height), &image)) {
    return GDI_ERROR;
  }
  Target target;
  if (!OpenTarget(dc, &target)) return GDI_ERROR;

  Span sx = SpanOf(xSrc, srcWidth);
  Span sy = SpanOf(ySrc, srcHeight);
  if (!format.topDown) sy.start = format.height - sy.start - sy.length;
  Span dx = SpanOf(xDest, destWidth);
  Span dy = SpanOf(yDest, destHeight);
  Draw(image, sx, sy, dx, dy, &target);
  CloseTarget(target, dx, dy);
  return static_cast<int>(std::min<int64_t>(sy.length, INT32_MAX));
}
