// YUV video frames to 32-bit pixels (blue, green, red, alpha bytes), for the
// six frame layouts a movie decoder hands over. Luma is full range; the
// chroma terms are worked out once per chroma sample and shared by the pixels
// it covers.
//
// The destination is a base image of 4 bytes per pixel; only the part of the
// frame that fits inside it is written, so a frame larger than the image
// cannot run past its pixel block.
#include <cstdint>

#include "runtime/image/image_api.h"

namespace {

// Coefficients 1.772, 0.344, 0.714 and 1.402 in units of 1/32768, truncated.
constexpr int kBlueU = 58064;
constexpr int kGreenU = 11272;
constexpr int kGreenV = 23396;
constexpr int kRedV = 45940;
constexpr int kLumaScale = 32768;
constexpr int kSumMax = 255 * kLumaScale;

struct Chroma {
  int blue;
  int green;
  int red;
};

inline Chroma MakeChroma(int u, int v) {
  u -= 128;
  v -= 128;
  return Chroma{kBlueU * u, kGreenU * u + kGreenV * v, kRedV * v};
}

inline uint8_t ToByte(int sum) {
  if (sum < 0) return 0;
  if (sum > kSumMax) return 255;
  return static_cast<uint8_t>(sum >> 15);
}

// The frame's destination: writes stay inside the image.
struct Target {
  uint8_t* pixels;
  int pitch;
  int width;
  int height;

  void Put(int x, int y, int luma, const Chroma& c) const {
    if (x >= width || y >= height) return;
    uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * 4;
    int base = luma * kLumaScale;
    p[0] = ToByte(base + c.blue);
    p[1] = ToByte(base - c.green);
    p[2] = ToByte(base + c.red);
    p[3] = 255;
  }
};

bool MakeTarget(const void* source, int width, int height, BASEIMAGE* image, Target* target) {
  if (source == nullptr || image == nullptr || image->Pixels == nullptr || image->ColorData.PixelByte != 4) {
    return false;
  }
  if (width <= 0 || height <= 0) return false;
  *target = Target{static_cast<uint8_t*>(image->Pixels), image->Pitch, image->Width, image->Height};
  return true;
}

// Y layer followed by chroma for 2 x 2 pixels: YV12 (V layer, then U layer)
// and NV12 (U, V pairs).
int ConvertQuarterChroma(const void* source, int width, int height, BASEIMAGE* image, bool interleaved) {
  Target t;
  if (!MakeTarget(source, width, height, image, &t)) return 0;
  const uint8_t* yLayer = static_cast<const uint8_t*>(source);
  const uint8_t* chroma = yLayer + static_cast<ptrdiff_t>(width) * height;
  int halfWidth = width / 2;
  int halfHeight = height / 2;
  const uint8_t* vLayer = chroma;
  const uint8_t* uLayer = chroma + static_cast<ptrdiff_t>(halfWidth) * halfHeight;
  for (int cy = 0; cy < halfHeight; ++cy) {
    const uint8_t* y0 = yLayer + static_cast<ptrdiff_t>(cy) * 2 * width;
    const uint8_t* y1 = y0 + width;
    for (int cx = 0; cx < halfWidth; ++cx) {
      int u, v;
      if (interleaved) {
        const uint8_t* uv = chroma + static_cast<ptrdiff_t>(cy) * width + cx * 2;
        u = uv[0];
        v = uv[1];
      } else {
        ptrdiff_t at = static_cast<ptrdiff_t>(cy) * halfWidth + cx;
        u = uLayer[at];
        v = vLayer[at];
      }
      Chroma c = MakeChroma(u, v);
      int x = cx * 2;
      t.Put(x, cy * 2, y0[x], c);
      t.Put(x + 1, cy * 2, y0[x + 1], c);
      t.Put(x, cy * 2 + 1, y1[x], c);
      t.Put(x + 1, cy * 2 + 1, y1[x + 1], c);
    }
  }
  return 0;
}

// Packed rows of two pixels in four bytes; the offsets of Y0, U, Y1 and V.
int ConvertPacked(const void* source, int width, int height, BASEIMAGE* image, int y0At, int uAt, int y1At, int vAt) {
  Target t;
  if (!MakeTarget(source, width, height, image, &t)) return 0;
  const uint8_t* rows = static_cast<const uint8_t*>(source);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + static_cast<ptrdiff_t>(y) * width * 2;
    for (int pair = 0; pair < width / 2; ++pair) {
      const uint8_t* q = row + pair * 4;
      Chroma c = MakeChroma(q[uAt], q[vAt]);
      t.Put(pair * 2, y, q[y0At], c);
      t.Put(pair * 2 + 1, y, q[y1At], c);
    }
  }
  return 0;
}

}  // namespace

int ConvertYV12ToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  return ConvertQuarterChroma(source, width, height, destImage, false);
}

int ConvertNV12ToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  return ConvertQuarterChroma(source, width, height, destImage, true);
}

int ConvertNV11ToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  Target t;
  if (!MakeTarget(source, width, height, destImage, &t)) return 0;
  const uint8_t* yLayer = static_cast<const uint8_t*>(source);
  const uint8_t* chroma = yLayer + static_cast<ptrdiff_t>(width) * height;
  int chromaRow = width / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* luma = yLayer + static_cast<ptrdiff_t>(y) * width;
    const uint8_t* uv = chroma + static_cast<ptrdiff_t>(y) * chromaRow;
    for (int group = 0; group < width / 4; ++group) {
      Chroma c = MakeChroma(uv[group * 2], uv[group * 2 + 1]);
      for (int k = 0; k < 4; ++k) t.Put(group * 4 + k, y, luma[group * 4 + k], c);
    }
  }
  return 0;
}

int ConvertYUY2ToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  return ConvertPacked(source, width, height, destImage, 0, 1, 2, 3);
}

int ConvertUYVYToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  return ConvertPacked(source, width, height, destImage, 1, 0, 3, 2);
}

int ConvertYVYUToRGB(const void* source, int width, int height, BASEIMAGE* destImage) {
  return ConvertPacked(source, width, height, destImage, 0, 3, 2, 1);
}
