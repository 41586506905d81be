// Single pixels of base images: read and written through their colour data.
// DXT images are decoded to ARGB8 before a pixel is touched.
#include "runtime/image/base_image.h"
#include "runtime/image/pixel_access.h"

namespace {

uint8_t* PixelAt(const BASEIMAGE* image, int x, int y) {
  return static_cast<uint8_t*>(image->Pixels) + static_cast<ptrdiff_t>(y) * image->Pitch +
         static_cast<ptrdiff_t>(x) * image->ColorData.PixelByte;
}

bool Inside(const BASEIMAGE* image, int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(image->Width) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(image->Height);
}

// A field placed with its top bit at bit `top` of the result.
uint32_t PlaceTop(uint32_t field, int width, int top) {
  int shift = top - width;
  if (width == 0) return 0;
  return shift >= 0 ? field << shift : field >> -shift;
}

}  // namespace

uint32_t GetPixelBaseImageARGB8(const BASEIMAGE* image, int x, int y) {
  const COLORDATA& c = image->ColorData;
  // Outside the image, or not plain pixels of 2 to 4 bytes: nothing to read.
  if (image->Pixels == nullptr || c.Format != kColorFormatPlain || !Inside(image, x, y)) return 0;
  if (c.PixelByte < 2 || c.PixelByte > 4) return 0;
  uint32_t p = ReadPixelValue(PixelAt(image, x, y), c.PixelByte);
  uint32_t value = PlaceTop((p & c.RedMask) >> c.RedShift, c.RedWidth, 24) |
                   PlaceTop((p & c.GreenMask) >> c.GreenShift, c.GreenWidth, 16) |
                   PlaceTop((p & c.BlueMask) >> c.BlueShift, c.BlueWidth, 8);
  if (c.AlphaWidth != 0) value |= PlaceTop((p & c.AlphaMask) >> c.AlphaShift, c.AlphaWidth, 32);
  return value;
}

int SetPixelBaseImage(BASEIMAGE* image, int x, int y, int red, int green, int blue, int alpha) {
  if (ConvertNormalFormatBaseImage(image) < 0) return -1;
  if (!Inside(image, x, y) || image->Pixels == nullptr) return -1;
  int bytes = image->ColorData.PixelByte;
  if (bytes < 1 || bytes > 4) return 0;
  WritePixelValue(PixelAt(image, x, y), bytes, GetColorValue(&image->ColorData, red, green, blue, alpha));
  return 0;
}

int GetPixelBaseImage(BASEIMAGE* image, int x, int y, int* red, int* green, int* blue, int* alpha) {
  if (ConvertNormalFormatBaseImage(image) < 0) return -1;
  if (!Inside(image, x, y) || image->Pixels == nullptr) return -1;
  const COLORDATA& c = image->ColorData;
  const uint8_t* p = PixelAt(image, x, y);
  if (c.PixelByte == 1) {
    const COLORPALETTE& e = c.Palette[*p];
    if (red) *red = e.Red;
    if (green) *green = e.Green;
    if (blue) *blue = e.Blue;
    if (alpha) *alpha = e.Alpha;
    return 0;
  }
  if (c.PixelByte < 2 || c.PixelByte > 4) return -1;
  return SplitColorValue(&c, ReadPixelValue(p, c.PixelByte), red, green, blue, alpha);
}
