// Pre-transformed triangles whose texture lands texel for pixel.
//
// A picture drawn unscaled and unrotated, with its texel centres on pixel
// centres, samples every texel exactly at its centre: a bilinear filter then
// gives the texel itself, the same as point sampling. The device samples
// such triangles with points, which the software GL fills several times
// faster; the pixels are the same. Only screen-space triangles qualify (the
// position is in pixels, 1/w the same at all three corners) whose texture
// coordinates change by one texel per pixel along x and y (either way, so
// mirrored pictures count) and put a texel centre on each pixel centre.
#pragma once

#include <cstdint>

struct D3D9_TEXEL_EXACT_LAYOUT {
  unsigned stride = 0;
  unsigned positionOffset = 0;  // x, y, z, 1/w as floats
  unsigned texCoordOffset = 0;  // u, v as floats
  double textureWidth = 0.0;
  double textureHeight = 0.0;
};

// True when the triangle whose three vertices start at `first` (stride
// apart) is texel exact.
bool D3d9TriangleIsTexelExact(const uint8_t* first, const D3D9_TEXEL_EXACT_LAYOUT& layout);
