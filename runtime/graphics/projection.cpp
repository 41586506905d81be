/*
 * Builds perspective and orthographic projection matrices by zeroing the caller's MATRIX and
 * setting only its non-zero terms. A negative aspect is replaced by the screen's height over
 * width, as last given to SetDefaultAspectScreenSize.
 */
#include "runtime/graphics/projection.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kProjectionEpsilon = 0.0001f;
constexpr float kFallbackAspect = 0.75f;

int gAspectWidth = 0;
int gAspectHeight = 0;

// A negative aspect asks for the screen's own: height over width.
float DefaultAspect(float aspect) {
  if (aspect >= 0.0f) return aspect;
  if (gAspectWidth == 0 || gAspectHeight == 0) return kFallbackAspect;
  return static_cast<float>(gAspectHeight) / static_cast<float>(gAspectWidth);
}

}  // namespace

void SetDefaultAspectScreenSize(int width, int height) {
  gAspectWidth = width;
  gAspectHeight = height;
}

int CreatePerspectiveFovMatrix(MATRIX* out, float fov, float zNear, float zFar, float aspect) {
  aspect = DefaultAspect(aspect);
  float half = fov * 0.5f;
  float s = std::sin(half);
  float c = std::cos(half);
  // Equal near and far planes, or a field of view of zero, would divide by zero, so -1 is returned
  // with out left untouched.
  if (std::fabs(zFar - zNear) < kProjectionEpsilon || std::fabs(s) < kProjectionEpsilon) return -1;
  float cot = c / s;
  std::memset(out, 0, sizeof(*out));
  out->m[0][0] = aspect * cot;
  out->m[1][1] = cot;
  out->m[2][2] = zFar / (zFar - zNear);
  out->m[3][2] = -out->m[2][2] * zNear;
  out->m[2][3] = 1.0f;
  return 0;
}

int CreateOrthoMatrix(MATRIX* out, float size, float zNear, float zFar, float aspect) {
  aspect = DefaultAspect(aspect);
  if (std::fabs(zNear - zFar) < kProjectionEpsilon) return -1;
  std::memset(out, 0, sizeof(*out));
  // The view is size divided by aspect wide; with size 480 and aspect 0.75 that is 640, so m[0][0]
  // is 2/640.
  out->m[0][0] = 2.0f / (size / aspect);
  out->m[1][1] = 2.0f / size;
  out->m[2][2] = 1.0f / (zFar - zNear);
  out->m[3][2] = zNear / (zNear - zFar);
  out->m[3][3] = 1.0f;
  return 0;
}
