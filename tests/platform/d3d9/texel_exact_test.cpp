/*
 * Checks D3d9TriangleIsTexelExact. It reads three pre-transformed corners from raw bytes through a
 * layout of stride and offsets, together with the texture size. It is expected to say whether the
 * triangle puts one texel on each pixel with texel centres on pixel centres. A table of cases
 * varies shift, winding, mirroring, scale, rotation, 1/w, area and NaN, and only the
 * half-pixel-shifted, unscaled ones are expected to pass. A second test checks a 4096-texel sheet,
 * where float precision is coarse.
 */
#include "platform/d3d9/texel_exact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

// Describes TexturedVertex to the checker so it can find each corner's position and texture
// coordinates in the bytes; width and height give the texture size in texels that u and v are
// measured against.
D3D9_TEXEL_EXACT_LAYOUT Layout(double width, double height) {
  D3D9_TEXEL_EXACT_LAYOUT layout;
  layout.stride = sizeof(TexturedVertex);
  layout.positionOffset = offsetof(TexturedVertex, x);
  layout.texCoordOffset = offsetof(TexturedVertex, u);
  layout.textureWidth = width;
  layout.textureHeight = height;
  return layout;
}

// z is 0 and the colour is opaque white; rhw defaults to 1, so all corners share 1/w unless a case
// sets it.
TexturedVertex V(float x, float y, float u, float v, float rhw = 1.0f) { return {x, y, 0.0f, rhw, 0xFFFFFFFF, u, v}; }

// Each triangle is the top-left half of a picture of 16 x 8 texels taken
// from a 64 x 32 texture at texel (8, 4) unless the case says otherwise.
TEST(TexelExact, TrianglesAreTexelExactOnlyAtOneTexelPerPixelOnCentres) {
  // Texels 8..24 across and 4..12 down of a 64 x 32 texture: 16 x 8 texels, matching the 16 x 8
  // pixels from (9.5, 19.5) to (25.5, 27.5).
  const float u0 = 8.0f / 64, v0 = 4.0f / 32, u1 = 24.0f / 64, v1 = 12.0f / 32;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    TexturedVertex corners[3];
    bool exact;
  };
  // The failing cases each break one thing. "scaled a little" spreads 16 texels over 16.1 pixels.
  // "turned a quarter" runs u down the screen. "no area" puts all three corners on one row.
  const Case cases[] = {
      {"whole pixels, shifted half a pixel", {V(9.5f, 19.5f, u0, v0), V(25.5f, 19.5f, u1, v0), V(9.5f, 27.5f, u0, v1)}, true},
      {"the other winding", {V(9.5f, 19.5f, u0, v0), V(9.5f, 27.5f, u0, v1), V(25.5f, 19.5f, u1, v0)}, true},
      {"the bottom-right half", {V(25.5f, 27.5f, u1, v1), V(9.5f, 27.5f, u0, v1), V(25.5f, 19.5f, u1, v0)}, true},
      {"mirrored left to right", {V(9.5f, 19.5f, u1, v0), V(25.5f, 19.5f, u0, v0), V(9.5f, 27.5f, u1, v1)}, true},
      {"upside down", {V(9.5f, 19.5f, u0, v1), V(25.5f, 19.5f, u1, v1), V(9.5f, 27.5f, u0, v0)}, true},
      {"not shifted: texel edges on pixel centres", {V(10, 20, u0, v0), V(26, 20, u1, v0), V(10, 28, u0, v1)}, false},
      {"shifted along x only", {V(9.5f, 20, u0, v0), V(25.5f, 20, u1, v0), V(9.5f, 28, u0, v1)}, false},
      {"a quarter-pixel position", {V(9.75f, 19.5f, u0, v0), V(25.75f, 19.5f, u1, v0), V(9.75f, 27.5f, u0, v1)}, false},
      {"scaled twice", {V(9.5f, 19.5f, u0, v0), V(41.5f, 19.5f, u1, v0), V(9.5f, 35.5f, u0, v1)}, false},
      {"scaled a little", {V(9.5f, 19.5f, u0, v0), V(25.6f, 19.5f, u1, v0), V(9.5f, 27.5f, u0, v1)}, false},
      {"turned a quarter", {V(9.5f, 19.5f, u0, v0), V(9.5f, 35.5f, u1, v0), V(1.5f, 19.5f, u0, v1)}, false},
      {"1/w differs", {V(9.5f, 19.5f, u0, v0, 1.0f), V(25.5f, 19.5f, u1, v0, 0.5f), V(9.5f, 27.5f, u0, v1)}, false},
      {"no area", {V(9.5f, 19.5f, u0, v0), V(25.5f, 19.5f, u1, v0), V(41.5f, 19.5f, u0, v1)}, false},
      {"not a number", {V(nan, 19.5f, u0, v0), V(25.5f, 19.5f, u1, v0), V(9.5f, 27.5f, u0, v1)}, false},
  };
  const D3D9_TEXEL_EXACT_LAYOUT layout = Layout(64, 32);
  for (const Case& c : cases) {
    // The corner array goes in as bytes, so the layout's stride and offsets must describe
    // TexturedVertex exactly.
    EXPECT_EQ(D3d9TriangleIsTexelExact(reinterpret_cast<const uint8_t*>(c.corners), layout), c.exact) << c.what;
  }
}

// In a sheet of 4096 texels a side, texel centres are held in floats only
// to about 1/4000 of a texel: those still count, half a texel does not.
TEST(TexelExact, LargeSheetsKeepTheirCentres) {
  const D3D9_TEXEL_EXACT_LAYOUT layout = Layout(4096, 4096);
  const float u0 = 3001.0f / 4096, v0 = 2999.0f / 4096;
  const TexturedVertex exact[3] = {V(99.5f, 49.5f, u0, v0), V(199.5f, 49.5f, u0 + 100.0f / 4096, v0),
                                   V(99.5f, 149.5f, u0, v0 + 100.0f / 4096)};
  EXPECT_TRUE(D3d9TriangleIsTexelExact(reinterpret_cast<const uint8_t*>(exact), layout));
  // Half a texel in normalised units; adding it to every u moves texel centres onto pixel edges,
  // far more than the precision allowed above.
  const float half = 0.5f / 4096;
  const TexturedVertex offset[3] = {V(99.5f, 49.5f, u0 + half, v0), V(199.5f, 49.5f, u0 + half + 100.0f / 4096, v0),
                                    V(99.5f, 149.5f, u0 + half, v0 + 100.0f / 4096)};
  EXPECT_FALSE(D3d9TriangleIsTexelExact(reinterpret_cast<const uint8_t*>(offset), layout));
}

}  // namespace
