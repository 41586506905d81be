// The pictures of a model's material texture as the device restore reloads
// them: the colour file (or a white picture of the alpha picture's size), a
// normal map made from its red channel when asked, both scaled to powers of
// two the device takes, turned upside down when asked, and brought to one
// size. The files are paths or, as the model records keep them, files in
// memory.
#include <cmath>

#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/image/image_api.h"

namespace {

constexpr float kMinBumpScale = 1e-6f;
constexpr double kNormalHalfRange = 127.5;

int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Replaces the image by a bilinear ARGB copy of the given size.
int ScaleImage(BASEIMAGE* image, int width, int height) {
  if (image->Width == width && image->Height == height) return 0;
  BASEIMAGE scaled = {};
  if (CreateARGB8ColorBaseImage(width, height, &scaled) != 0) return -1;
  if (ScaleBltBaseImage(0, 0, image->Width, image->Height, image, 0, 0, width, height, &scaled, 1) != 0) {
    ReleaseBaseImage(&scaled);
    return -1;
  }
  ReleaseBaseImage(image);
  *image = scaled;
  return 0;
}

// Sides that are not powers of two go up to the next power of two, each at
// most half the device's largest texture.
int ScaleToPowersOfTwo(BASEIMAGE* image) {
  const int limitW = DeviceCaps.maxTextureWidth > 1 ? DeviceCaps.maxTextureWidth / 2 : 0;
  const int limitH = DeviceCaps.maxTextureHeight > 1 ? DeviceCaps.maxTextureHeight / 2 : 0;
  int width = NextPowerOfTwo(image->Width);
  int height = NextPowerOfTwo(image->Height);
  if (limitW > 0 && width > limitW) width = limitW;
  if (limitH > 0 && height > limitH) height = limitH;
  return ScaleImage(image, width, height);
}

// Upside down: a half turn and a left-right mirror.
int FlipVertically(BASEIMAGE* image) {
  if (RotateBaseImage180(image) != 0) return -1;
  return ReverseBaseImageH(image);
}

int MakeNormalMap(BASEIMAGE* colour, float bumpScale) {
  if (!(bumpScale > kMinBumpScale)) bumpScale = kMinBumpScale;
  BASEIMAGE normal = {};
  if (CreateARGB8ColorBaseImage(colour->Width, colour->Height, &normal) != 0) return -1;
  auto red = [&](int x, int y) {
    int r = 0;
    int g = 0;
    int b = 0;
    GetPixelBaseImage(colour, x, y, &r, &g, &b, nullptr);
    return r;
  };
  const double s = bumpScale;
  for (int y = 0; y < colour->Height; ++y) {
    for (int x = 0; x < colour->Width; ++x) {
      const int h = red(x, y);
      const int hx = red(x + 1 < colour->Width ? x + 1 : 0, y);
      const int hy = red(x, y + 1 < colour->Height ? y + 1 : 0);
      const double dx = (hx - h) / 255.0;
      const double dy = (hy - h) / 255.0;
      double nx = -dx * s;
      double ny = -dy * s;
      double nz = s * s;
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= length;
      ny /= length;
      nz /= length;
      SetPixelBaseImage(&normal, x, y, static_cast<int>((nx + 1.0) * kNormalHalfRange),
                        static_cast<int>((ny + 1.0) * kNormalHalfRange), static_cast<int>((nz + 1.0) * kNormalHalfRange),
                        0);
    }
  }
  ReleaseBaseImage(colour);
  *colour = normal;
  return 0;
}

// A file is a path (option 0) or lies in memory (option: its size).
bool Named(const void* file, int option) {
  if (file == nullptr) return false;
  return option > 0 || static_cast<const char*>(file)[0] != '\0';
}

int LoadFile(const void* file, int option, BASEIMAGE* image) {
  if (option > 0) return CreateGraphImageFromFile(nullptr, file, static_cast<size_t>(option), 1, image, 0);
  return CreateGraphImageFromFile(static_cast<const char*>(file), nullptr, 0, 0, image, 0);
}

}  // namespace

int LoadModelTextureImages(BASEIMAGE* colourImage, BASEIMAGE* alphaImage, const void* colourFile, int colourOption,
                           const void* alphaFile, int alphaOption, int normalMap, float bumpScale, int flip) {
  *colourImage = BASEIMAGE{};
  *alphaImage = BASEIMAGE{};
  if (colourOption < 0 || alphaOption < 0) return -1;
  const bool hasColour = Named(colourFile, colourOption);
  const bool hasAlpha = Named(alphaFile, alphaOption);
  if (!hasColour && !hasAlpha) return -1;
  auto fail = [&]() {
    if (colourImage->Pixels != nullptr) ReleaseBaseImage(colourImage);
    if (alphaImage->Pixels != nullptr) ReleaseBaseImage(alphaImage);
    *colourImage = BASEIMAGE{};
    *alphaImage = BASEIMAGE{};
    return -1;
  };
  if (hasColour && LoadFile(colourFile, colourOption, colourImage) != 0) return fail();
  if (hasAlpha && LoadFile(alphaFile, alphaOption, alphaImage) != 0) return fail();
  if (!hasColour) {
    if (CreateXRGB8ColorBaseImage(alphaImage->Width, alphaImage->Height, colourImage) != 0) return fail();
    for (int y = 0; y < colourImage->Height; ++y) {
      for (int x = 0; x < colourImage->Width; ++x) SetPixelBaseImage(colourImage, x, y, 255, 255, 255, 255);
    }
  }
  if (normalMap && MakeNormalMap(colourImage, bumpScale) != 0) return fail();
  if (ScaleToPowersOfTwo(colourImage) != 0) return fail();
  if (hasAlpha && ScaleToPowersOfTwo(alphaImage) != 0) return fail();
  if (flip) {
    if (FlipVertically(colourImage) != 0) return fail();
    if (hasAlpha && FlipVertically(alphaImage) != 0) return fail();
  }
  if (hasAlpha) {
    const bool fits = colourImage->Width <= alphaImage->Width && colourImage->Height <= alphaImage->Height;
    const int result = fits ? ScaleImage(colourImage, alphaImage->Width, alphaImage->Height)
                            : ScaleImage(alphaImage, colourImage->Width, colourImage->Height);
    if (result != 0) return fail();
  }
  return 0;
}
