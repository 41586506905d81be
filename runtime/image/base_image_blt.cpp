// Rectangle copies between base images (through the conversion blitter),
// scaled copies, and the 2 x 2 reduction that makes mip levels.
#include <algorithm>

#include "runtime/image/base_image.h"
#include "runtime/image/pixel_access.h"

namespace {

// Source positions and steps are 16.16 fixed point.
constexpr int kFixedShift = 16;
// A fraction's full scale. Weights are built from 65535 minus the fraction's low 16 bits.
constexpr int64_t kFixedOne = 65535;  // the weights' full scale

// Alpha starts at 255, so a read from a format without alpha gives an opaque pixel.
struct Channels {
  int r = 0, g = 0, b = 0, a = 255;
};

// A pixel's channels; a read outside the image or of a format without alpha
// keeps what `c` held.
void ReadChannels(BASEIMAGE* image, int x, int y, Channels* c) { GetPixelBaseImage(image, x, y, &c->r, &c->g, &c->b, &c->a); }

// x2 and y2 are exclusive ends, at most the image side. The rectangle must be non-empty and lie
// wholly inside the image.
bool RectInside(int x1, int y1, int x2, int y2, const BASEIMAGE* image) {
  return x2 > x1 && y2 > y1 && x1 >= 0 && x1 < image->Width && y1 >= 0 && y1 < image->Height && x2 >= 1 &&
         x2 <= image->Width && y2 >= 1 && y2 <= image->Height;
}

}  // namespace

int MakeHalfSizeImage(const COLORDATA* colorData, void* destPixels, int destPitch, const void* srcPixels, int srcPitch,
                      int destX, int destY, int srcX, int srcY, int srcWidth, int srcHeight) {
  // Each side must be even or exactly 1. A side of 1 stays 1, so 8 x 1 becomes 4 x 1 by averaging
  // pairs.
  if ((srcWidth != 1 && srcWidth % 2 != 0) || (srcHeight != 1 && srcHeight % 2 != 0)) return -1;
  const COLORDATA& c = *colorData;
  int bytes = c.PixelByte;
  // Only 16- and 32-bit depths are averaged. An unsupported 1 x 1 source writes nothing yet
  // returns 0; larger ones return -1.
  bool supported = c.ColorBitDepth == 16 || c.ColorBitDepth == 32;
  const uint8_t* src = static_cast<const uint8_t*>(srcPixels);
  uint8_t* dest = static_cast<uint8_t*>(destPixels);
  auto srcAt = [&](int x, int y) {
    return src + static_cast<ptrdiff_t>(srcY + y) * srcPitch + static_cast<ptrdiff_t>(srcX + x) * bytes;
  };
  auto destAt = [&](int x, int y) {
    return dest + static_cast<ptrdiff_t>(destY + y) * destPitch + static_cast<ptrdiff_t>(destX + x) * bytes;
  };
  if (srcWidth == 1 && srcHeight == 1) {
    if (supported) WritePixelValue(destAt(0, 0), bytes, ReadPixelValue(srcAt(0, 0), bytes));
    return 0;
  }
  if (!supported) return -1;

  const uint32_t masks[4] = {c.RedMask, c.GreenMask, c.BlueMask, c.AlphaMask};
  const int shifts[4] = {c.RedShift, c.GreenShift, c.BlueShift, c.AlphaShift};
  // The average of n pixels (n = 2 or 4), channel by channel.
  auto average = [&](const uint32_t* pixels, int count, int shiftDown) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      if (masks[k] == 0) continue;
      uint64_t sum = 0;
      for (int i = 0; i < count; ++i) sum += (pixels[i] & masks[k]) >> shifts[k];
      out |= static_cast<uint32_t>((sum >> shiftDown) << shifts[k]) & masks[k];
    }
    return out;
  };
  // The max keeps a side of 1 at 1 instead of 0.
  int halfWidth = std::max(srcWidth / 2, 1);
  int halfHeight = std::max(srcHeight / 2, 1);
  for (int j = 0; j < halfHeight; ++j) {
    for (int i = 0; i < halfWidth; ++i) {
      uint32_t p[4];
      int count;
      // A one-column source averages vertical pairs, and a one-row source averages horizontal
      // pairs.
      if (srcWidth == 1) {
        p[0] = ReadPixelValue(srcAt(0, 2 * j), bytes);
        p[1] = ReadPixelValue(srcAt(0, 2 * j + 1), bytes);
        count = 2;
      } else if (srcHeight == 1) {
        p[0] = ReadPixelValue(srcAt(2 * i, 0), bytes);
        p[1] = ReadPixelValue(srcAt(2 * i + 1, 0), bytes);
        count = 2;
      } else {
        p[0] = ReadPixelValue(srcAt(2 * i, 2 * j), bytes);
        p[1] = ReadPixelValue(srcAt(2 * i + 1, 2 * j), bytes);
        p[2] = ReadPixelValue(srcAt(2 * i, 2 * j + 1), bytes);
        p[3] = ReadPixelValue(srcAt(2 * i + 1, 2 * j + 1), bytes);
        count = 4;
      }
      WritePixelValue(destAt(i, j), bytes, average(p, count, count == 4 ? 2 : 1));
    }
  }
  return 0;
}

int BltBaseImageConvert(int srcX, int srcY, int width, int height, int destX, int destY, BASEIMAGE* srcImage,
                        BASEIMAGE* destImage) {
  // Both images are brought to their normal format first; if either conversion fails, nothing is
  // copied.
  if (ConvertNormalFormatBaseImage(srcImage) < 0 || ConvertNormalFormatBaseImage(destImage) < 0) return -1;
  if (srcImage->Pixels == nullptr || destImage->Pixels == nullptr) return -1;
  int64_t sx = srcX, sy = srcY, dx = destX, dy = destY, w = width, h = height;
  // Clipping is worked in 64 bits. A negative origin moves the other origin by the same amount and
  // shrinks the size. For example, srcX -3, width 10, destX 5 becomes sx 0, dx 8, w 7.
  if (sx < 0) { w += sx; dx -= sx; sx = 0; }
  if (sy < 0) { h += sy; dy -= sy; sy = 0; }
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  // The size is then cut at the right and bottom edges of both images.
  w = std::min(w, destImage->Width - dx);
  w = std::min(w, srcImage->Width - sx);
  h = std::min(h, destImage->Height - dy);
  h = std::min(h, srcImage->Height - sy);
  // Nothing left after clipping counts as success, with no pixels copied.
  if (w < 1 || h < 1) return 0;
  RECT rect{static_cast<LONG>(sx), static_cast<LONG>(sy), static_cast<LONG>(sx + w), static_cast<LONG>(sy + h)};
  // ConvertPixelFormatBlt converts between the two colour data. Only a negative result is
  // reported, as -1.
  int result = ConvertPixelFormatBlt(destImage->Pixels, destImage->Pitch, &destImage->ColorData, srcImage->Pixels,
                                     srcImage->Pitch, &srcImage->ColorData, nullptr, 0, nullptr, static_cast<int>(dx),
                                     static_cast<int>(dy), &rect, 0, 0, 0, kDitherNone, 0, 0, 0, 1);
  return result < 0 ? -1 : 0;
}

int BltBaseImage(int destX, int destY, BASEIMAGE* srcImage, BASEIMAGE* destImage) {
  // The whole source, from its top-left corner.
  return BltBaseImageConvert(0, 0, srcImage->Width, srcImage->Height, destX, destY, srcImage, destImage);
}

int ScaleBltBaseImage(int srcX1, int srcY1, int srcX2, int srcY2, BASEIMAGE* srcImage, int destX1, int destY1,
                      int destX2, int destY2, BASEIMAGE* destImage, int bilinearFlag) {
  // Unlike the unscaled copy, nothing is clipped here: both rectangles must lie inside their
  // images, or the call returns -1.
  if (!RectInside(srcX1, srcY1, srcX2, srcY2, srcImage) || !RectInside(destX1, destY1, destX2, destY2, destImage)) {
    return -1;
  }
  int srcWidth = srcX2 - srcX1, srcHeight = srcY2 - srcY1;
  int destWidth = destX2 - destX1, destHeight = destY2 - destY1;
  // Equal sizes need no sampling and take the clipped conversion copy.
  if (srcWidth == destWidth && srcHeight == destHeight) {
    return BltBaseImageConvert(srcX1, srcY1, srcWidth, srcHeight, destX1, destY1, srcImage, destImage);
  }
  if (ConvertNormalFormatBaseImage(srcImage) < 0 || ConvertNormalFormatBaseImage(destImage) < 0) return -1;

  // Source pixels per destination pixel. For example, 4 source columns over 8 destination columns
  // give (4 << 16) / 8 = 32768, half a pixel.
  int64_t stepX = (static_cast<int64_t>(srcWidth) << kFixedShift) / destWidth;
  int64_t stepY = (static_cast<int64_t>(srcHeight) << kFixedShift) / destHeight;
  int lastX = srcImage->Width - 1, lastY = srcImage->Height - 1;
  int64_t posY = static_cast<int64_t>(srcY1) << kFixedShift;
  for (int dy = destY1; dy < destY2; ++dy, posY += stepY) {
    int64_t posX = static_cast<int64_t>(srcX1) << kFixedShift;
    // The integer part picks the sample, or its top-left neighbour when filtering.
    int y = static_cast<int>(posY >> kFixedShift);
    for (int dx = destX1; dx < destX2; ++dx, posX += stepX) {
      int x = static_cast<int>(posX >> kFixedShift);
      Channels out;
      // Any flag other than 1 takes the nearest pixel.
      if (bilinearFlag != 1) {
        ReadChannels(srcImage, x, y, &out);
      } else {
        // The neighbours past the last column or row are the edge pixels.
        int x1 = std::min(x + 1, lastX), y1 = std::min(y + 1, lastY);
        // The low 16 bits are how far the position lies past pixel x and row y.
        int64_t fx = posX & 0xFFFF, fy = posY & 0xFFFF;
        Channels c00, c10, c01, c11;
        ReadChannels(srcImage, x, y, &c00);
        ReadChannels(srcImage, x1, y, &c10);
        ReadChannels(srcImage, x, y1, &c01);
        ReadChannels(srcImage, x1, y1, &c11);
        // Each weight is the product of the two axis weights, brought back to 16 bits.
        int64_t w00 = ((kFixedOne - fx) * (kFixedOne - fy)) >> kFixedShift;
        int64_t w10 = (fx * (kFixedOne - fy)) >> kFixedShift;
        int64_t w01 = ((kFixedOne - fx) * fy) >> kFixedShift;
        int64_t w11 = (fx * fy) >> kFixedShift;
        // The same weighted sum is applied to each channel through a pointer to member.
        auto mix = [&](int Channels::*m) {
          return static_cast<int>((c00.*m * w00 + c10.*m * w10 + c01.*m * w01 + c11.*m * w11) >> kFixedShift);
        };
        out.r = mix(&Channels::r);
        out.g = mix(&Channels::g);
        out.b = mix(&Channels::b);
        out.a = mix(&Channels::a);
      }
      // The pixel is written through the destination's colour data. Its result is not checked.
      SetPixelBaseImage(destImage, dx, dy, out.r, out.g, out.b, out.a);
    }
  }
  return 0;
}
