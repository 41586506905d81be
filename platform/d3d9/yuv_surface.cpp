/*
 * Handles YUV surfaces held in memory: a small table answers format lookups, the size checks and
 * D3d9YuvBytes fix how much memory a surface needs, FillD3d9YuvBlack sets it to black, and the
 * converters turn it into X8R8G8B8 through PutXrgb. Every pixel's colour comes from one
 * fixed-point BT.601 routine, so D3d9YuvToRgb and the whole-surface converter give the same
 * values. The input must be D3d9YuvBytes long and the output width * height * 4.
 */
#include "platform/d3d9/yuv_surface.h"

#include <algorithm>
#include <cstring>

namespace {

#define NO_SWIZZLE \
  { 0, 0, 0, 0 }

// Lookup is a linear search by format. The converters treat any entry that is not YV12 as packed,
// and any packed entry that is not YUY2 as UYVY.
const D3D9_FORMAT_INFO kYuvFormats[] = {
    {D3DFMT_YV12, 0, 0, 0, 1, NO_SWIZZLE, false, false, false, true, 0, {0, 0, 0, 0}, "D3DFMT_YV12"},
    {D3DFMT_YUY2, 0, 0, 0, 2, NO_SWIZZLE, false, false, false, true, 0, {0, 0, 0, 0}, "D3DFMT_YUY2"},
    {D3DFMT_UYVY, 0, 0, 0, 2, NO_SWIZZLE, false, false, false, true, 0, {0, 0, 0, 0}, "D3DFMT_UYVY"},
};

#undef NO_SWIZZLE

// BT.601 studio range in 16.16 fixed point: luma 16..235 and chroma
// 16..240 (centred on 128) span the full 0..255 of each colour.
constexpr int kLuma = 76309;        // 255 / 219
constexpr int kRedFromV = 104597;   // 1.402 * 255 / 224
constexpr int kGreenFromU = 25675;  // 0.344136 * 255 / 224
constexpr int kGreenFromV = 53279;  // 0.714136 * 255 / 224
constexpr int kBlueFromU = 132201;  // 1.772 * 255 / 224

// Adds half a unit before the shift to round to nearest, then clamps. For example, y 235 with
// neutral chroma gives (219 * 76309 + 32768) >> 16 = 255.
inline uint8_t Channel(int fixed) { return static_cast<uint8_t>(std::clamp((fixed + 32768) >> 16, 0, 255)); }

inline void PutXrgb(uint8_t* out, int y, int u, int v) {
  const int luma = (y - 16) * kLuma;
  u -= 128;
  v -= 128;
  out[0] = Channel(luma + kBlueFromU * u);
  out[1] = Channel(luma - kGreenFromU * u - kGreenFromV * v);
  out[2] = Channel(luma + kRedFromV * v);
  out[3] = 255;
}

}  // namespace

const D3D9_FORMAT_INFO* FindD3d9YuvFormat(D3DFORMAT format) {
  for (const D3D9_FORMAT_INFO& f : kYuvFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

bool D3d9YuvSizeAllowed(D3DFORMAT format, UINT width, UINT height) {
  // YUY2 at 640x481 passes and YV12 at 640x481 fails. An odd width always fails, because each pair
  // of pixels shares its chroma.
  if (!IsD3d9YuvFormat(format) || width == 0 || height == 0 || width % 2 != 0) return false;
  return format != D3DFMT_YV12 || height % 2 == 0;
}

size_t D3d9YuvBytes(const D3D9_FORMAT_INFO& format, UINT width, UINT height) {
  const size_t luma = static_cast<size_t>(D3d9RowPitch(format, width)) * height;
  // The two chroma planes of YV12 take half the pitch and half the rows each.
  return format.format == D3DFMT_YV12 ? luma + luma / 2 : luma;
}

void FillD3d9YuvBlack(const D3D9_FORMAT_INFO& format, UINT width, UINT height, uint8_t* bits) {
  const size_t bytes = D3d9YuvBytes(format, width, height);
  if (format.format == D3DFMT_YV12) {
    const size_t luma = static_cast<size_t>(D3d9RowPitch(format, width)) * height;
    // The V and U planes follow the Y plane back to back, so a single memset of 128 covers both.
    std::memset(bits, 16, luma);
    std::memset(bits + luma, 128, bytes - luma);
    return;
  }
  const bool lumaFirst = format.format == D3DFMT_YUY2;
  // The test is true on even bytes for YUY2 and on odd bytes for UYVY, which are the luma
  // positions.
  for (size_t i = 0; i < bytes; ++i) bits[i] = (i % 2 == 0) == lumaFirst ? 16 : 128;
}

void D3d9YuvToRgb(int y, int u, int v, uint8_t rgb[3]) {
  uint8_t xrgb[4];
  PutXrgb(xrgb, y, u, v);
  rgb[0] = xrgb[2];
  rgb[1] = xrgb[1];
  rgb[2] = xrgb[0];
}

void ConvertD3d9YuvToXrgb(const D3D9_FORMAT_INFO& format, const uint8_t* bits, UINT width, UINT height,
                          uint8_t* xrgb) {
  const size_t pitch = D3d9RowPitch(format, width);
  if (format.format == D3DFMT_YV12) {
    const size_t chromaPitch = pitch / 2;
    const uint8_t* vPlane = bits + pitch * height;
    // U follows V, each taking chromaPitch bytes per row over height / 2 rows. One chroma sample
    // covers a 2x2 block of pixels, hence row / 2 and x / 2.
    const uint8_t* uPlane = vPlane + chromaPitch * (height / 2);
    for (UINT row = 0; row < height; ++row) {
      const uint8_t* ys = bits + pitch * row;
      const uint8_t* vs = vPlane + chromaPitch * (row / 2);
      const uint8_t* us = uPlane + chromaPitch * (row / 2);
      uint8_t* out = xrgb + static_cast<size_t>(width) * 4 * row;
      for (UINT x = 0; x < width; ++x) PutXrgb(out + 4 * x, ys[x], us[x / 2], vs[x / 2]);
    }
    return;
  }
  // Packed pairs: luma at bytes 0 and 2 (YUY2) or 1 and 3 (UYVY).
  const int lumaAt = format.format == D3DFMT_YUY2 ? 0 : 1;
  const int chromaAt = 1 - lumaAt;
  for (UINT row = 0; row < height; ++row) {
    const uint8_t* in = bits + pitch * row;
    uint8_t* out = xrgb + static_cast<size_t>(width) * 4 * row;
    for (UINT x = 0; x < width; x += 2) {
      const uint8_t* pair = in + 2 * x;
      const int u = pair[chromaAt];
      const int v = pair[chromaAt + 2];
      PutXrgb(out + 4 * x, pair[lumaAt], u, v);
      PutXrgb(out + 4 * x + 4, pair[lumaAt + 2], u, v);
    }
  }
}
