/*
 * Holds one table row for each Direct3D format the device carries and answers lookups, colour
 * rounding, display-format checks and colour packing from it. FindD3d9Format returns a pointer
 * into the static table, and QuantiseD3d9Color and PackD3d9Color read only that row's channel
 * widths, alpha flag and forced bits. Rows are positional aggregates, so their field order must
 * match D3D9_FORMAT_INFO: format, GL internal format, client format and type, bytes per pixel,
 * swizzle, the render-target, depth, stencil and no-alpha flags, forced bits, channel widths,
 * name.
 */
#include "platform/d3d9/formats.h"

#include <algorithm>
#include <cmath>

namespace {

// Braces the four swizzle values so each row's GLint[4] reads as red, green, blue, alpha in one
// place; it is undefined again after the table.
#define SWIZZLE(r, g, b, a) \
  { r, g, b, a }

// Each format appears once, so the first match found is the only one. Swizzles fill channels the
// GL storage lacks: A8 samples as black with its red plane as alpha, L8 and L16 repeat red into
// all three colours, and depth rows repeat depth in red. Only X1R5G5B5 and X4R4G4B4 carry forced
// bits.
const D3D9_FORMAT_INFO kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA),
     true, false, false, false, 0, {0, 0, 0, 0}, "D3DFMT_A8R8G8B8"},
    // GL_RGB8 has no alpha plane: blending reads destination alpha as 1 and
    // read-back returns 0xFF in the unused byte.
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), true,
     false, false, true, 0, {0, 0, 0, 0}, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), true,
     false, false, true, 0, {5, 6, 5, 0}, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE),
     true, false, false, true, 0x8000, {5, 5, 5, 0}, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2,
     SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false, false, 0, {5, 5, 5, 1}, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA),
     true, false, false, false, 0, {4, 4, 4, 4}, "D3DFMT_A4R4G4B4"},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE),
     false, false, false, true, 0xF000, {4, 4, 4, 0}, "D3DFMT_X4R4G4B4"},
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false,
     false, true, 0, {0, 0, 0, 0}, "D3DFMT_R8G8B8"},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false,
     false, false, 0, {0, 0, 0, 0}, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, 4, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), true, false,
     false, true, 0, {0, 0, 0, 0}, "D3DFMT_X8B8G8R8"},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4,
     SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false, false, 0, {0, 0, 0, 0}, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4,
     SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false, false, false, 0, {0, 0, 0, 0}, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, SWIZZLE(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED), false, false, false,
     false, 0, {0, 0, 0, 0}, "D3DFMT_A8"},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE), false, false, false, true,
     0, {0, 0, 0, 0}, "D3DFMT_L8"},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, SWIZZLE(GL_RED, GL_RED, GL_RED, GL_GREEN), false, false, false,
     false, 0, {0, 0, 0, 0}, "D3DFMT_A8L8"},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE), false, false, false,
     true, 0, {0, 0, 0, 0}, "D3DFMT_L16"},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, SWIZZLE(GL_RED, GL_GREEN, GL_ONE, GL_ONE), true, false,
     false, true, 0, {0, 0, 0, 0}, "D3DFMT_G16R16"},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true,
     false, false, false, 0, {0, 0, 0, 0}, "D3DFMT_A16B16G16R16"},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, SWIZZLE(GL_RED, GL_ONE, GL_ONE, GL_ONE), true, false, false, true,
     0, {0, 0, 0, 0}, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, SWIZZLE(GL_RED, GL_GREEN, GL_ONE, GL_ONE), true, false, false,
     true, 0, {0, 0, 0, 0}, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true,
     false, false, false, 0, {0, 0, 0, 0}, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, SWIZZLE(GL_RED, GL_ONE, GL_ONE, GL_ONE), true, false, false, true, 0,
     {0, 0, 0, 0}, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, SWIZZLE(GL_RED, GL_GREEN, GL_ONE, GL_ONE), true, false, false, true,
     0, {0, 0, 0, 0}, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false,
     false, false, 0, {0, 0, 0, 0}, "D3DFMT_A32B32G32R32F"},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2,
     SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, false, true, 0, {0, 0, 0, 0}, "D3DFMT_D16"},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4,
     SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, false, true, 0, {0, 0, 0, 0}, "D3DFMT_D24X8"},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4,
     SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE), false, true, true, true, 0, {0, 0, 0, 0}, "D3DFMT_D24S8"},
};

#undef SWIZZLE

}  // namespace

// A linear scan over the fixed table; the returned pointer stays valid for the life of the
// program.
const D3D9_FORMAT_INFO* FindD3d9Format(D3DFORMAT format) {
  for (const D3D9_FORMAT_INFO& f : kFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

void QuantiseD3d9Color(const D3D9_FORMAT_INFO& f, float rgba[4]) {
  for (int i = 0; i < 4; ++i) {
    if (f.channelBits[i] == 0) continue;
    float steps = static_cast<float>((1 << f.channelBits[i]) - 1);
    rgba[i] = std::floor(std::clamp(rgba[i], 0.0f, 1.0f) * steps + 0.5f) / steps;
  }
}

bool IsD3d9DisplayFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A2R10G10B10:
      return true;
    default:
      return false;
  }
}

// Each 8-bit channel is cut to the format's width by dropping low bits, with no rounding: red 0xFF
// in R5G6B5 becomes 0x1F << 11, and 0x87 becomes 0x10.
bool PackD3d9Color(const D3D9_FORMAT_INFO& f, D3DCOLOR color, uint8_t* pixel) {
  DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  DWORD v;
  switch (f.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      v = color;
      break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      v = (a << 24) | (b << 16) | (g << 8) | r;
      break;
    case D3DFMT_R5G6B5:
      v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      // The top alpha bit becomes the one-bit field; for X1R5G5B5 the forced 0x8000 below sets it
      // regardless.
      v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      break;
    case D3DFMT_R8G8B8:
      // Only the low three bytes are kept because the row stores three bytes per pixel.
      v = color & 0xFFFFFF;
      break;
    case D3DFMT_A8:
      v = a;
      break;
    case D3DFMT_L8:
      v = r;
      break;
    default:
      return false;
  }
  // Formats without alpha get their forced bits here, so X4R4G4B4 always stores 0xF in its top
  // nibble; for the 32-bit X formats the forced bits are 0 and the unused byte keeps the colour's
  // alpha.
  if (f.alphaIsOne) v |= f.setOnUpload;
  // Bytes go out lowest first, and exactly bytesPerPixel of them, so pixel must have that many
  // bytes free.
  for (int i = 0; i < f.bytesPerPixel; ++i) pixel[i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}
