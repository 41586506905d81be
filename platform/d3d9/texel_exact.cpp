#include "platform/d3d9/texel_exact.h"

#include <cmath>
#include <cstring>

namespace {

// Texture coordinates are floats: a texel centre of a 4096-texel texture is
// held to about 1/4000 of a texel, and the scale to about as much.
constexpr double kScaleTolerance = 1e-4;
constexpr double kCentreTolerance = 1.0 / 1024.0;

struct Corner {
  double x, y, rhw, s, t;
};

Corner ReadCorner(const uint8_t* vertex, const D3D9_TEXEL_EXACT_LAYOUT& layout) {
  float position[4];
  float coords[2];
  std::memcpy(position, vertex + layout.positionOffset, sizeof position);
  std::memcpy(coords, vertex + layout.texCoordOffset, sizeof coords);
  return {position[0], position[1], position[3], coords[0] * layout.textureWidth, coords[1] * layout.textureHeight};
}

bool IsUnit(double value) { return std::fabs(std::fabs(value) - 1.0) <= kScaleTolerance; }
bool IsZero(double value) { return std::fabs(value) <= kScaleTolerance; }

// A texel coordinate that falls on a texel centre: an integer and a half.
bool IsCentre(double texel) {
  double fraction = texel - std::floor(texel);
  return std::fabs(fraction - 0.5) <= kCentreTolerance;
}

}  // namespace

bool D3d9TriangleIsTexelExact(const uint8_t* first, const D3D9_TEXEL_EXACT_LAYOUT& layout) {
  const Corner c0 = ReadCorner(first, layout);
  const Corner c1 = ReadCorner(first + layout.stride, layout);
  const Corner c2 = ReadCorner(first + 2 * layout.stride, layout);
  if (!std::isfinite(c0.x + c0.y + c0.s + c0.t + c1.x + c1.y + c1.s + c1.t + c2.x + c2.y + c2.s + c2.t)) return false;
  // Unequal 1/w makes the GL interpolate in perspective.
  if (c0.rhw != c1.rhw || c0.rhw != c2.rhw) return false;
  const double x1 = c1.x - c0.x, y1 = c1.y - c0.y, x2 = c2.x - c0.x, y2 = c2.y - c0.y;
  const double det = x1 * y2 - x2 * y1;
  if (det == 0.0) return false;
  const double s1 = c1.s - c0.s, s2 = c2.s - c0.s, t1 = c1.t - c0.t, t2 = c2.t - c0.t;
  // The affine map from the screen to texels: s = a x + b y + ..., t = c x + d y + ...
  const double a = (s1 * y2 - s2 * y1) / det, b = (x1 * s2 - x2 * s1) / det;
  const double c = (t1 * y2 - t2 * y1) / det, d = (x1 * t2 - x2 * t1) / det;
  if (!IsUnit(a) || !IsZero(b) || !IsZero(c) || !IsUnit(d)) return false;
  // Pixel centres are at whole screen coordinates; at (0, 0) the map gives
  // the texel coordinate every other centre differs from by whole texels.
  const double s = c0.s - std::round(a) * c0.x, t = c0.t - std::round(d) * c0.y;
  return IsCentre(s) && IsCentre(t);
}
