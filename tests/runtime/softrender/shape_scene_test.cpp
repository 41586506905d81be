// A seeded random scene of every shape (flat and textured triangles,
// quadrilaterals, turned rotated images, boxes, lines, ellipse outlines and
// fills) in random draw states, hashed per depth, and saved to look at.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using reference::Kind;

// The scene picks a mode with rng() % 7, so a change to the length of this list must change that
// modulus as well, or the added modes are never drawn.
constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11};
constexpr Kind kKinds[] = {Kind::kPalette, Kind::kDirect, Kind::kAlpha};

// The seed depends on the depth, so the 16-bit and 32-bit scenes differ. Any change in the number
// or order of rng() calls shifts every later shape and so the expected hash.
uint64_t RandomShapeSceneHash(int bits) {
  std::mt19937 rng(4099 + bits);
  // A plain background, so that the saved picture shows the shapes.
  OwnedImage dst;
  // Format 1 makes a 32-bit image and format 0 a 16-bit one, as in the other tests here.
  EXPECT_EQ(0, CreateMemImg(&dst.image, 128, 96, -1, 0, bits == 32 ? 1 : 0, 0, 0, 0, nullptr));
  FillMemImgRect(&dst.image, nullptr, bits == 32 ? 0x00406080 : 0x4310);
  // Gives a value from lo to hi with both ends included: any(1, 20) is 1 + rng() % 20.
  auto any = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  for (int i = 0; i < 120; ++i) {
    OwnedImage src;
    OwnedImage blend;
    reference::Source srcModel;
    reference::Blend blendModel;
    const int w = any(1, 20);
    const int h = any(1, 20);
    blitfixture::MakeSource(&rng, bits, kKinds[rng() % 3], w, h, 0, &src, &srcModel);
    blitfixture::MakeBlend(&rng, w, h, &blend, &blendModel);
    MakeMemImgCurveTable(any(0, 255), any(0, 255));
    // One draw in four sets p to 0 or 255 exactly; the rest take any value from 0 to 255.
    SetMemImgBlendMode(kModes[rng() % 7], rng() % 4 == 0 ? static_cast<int>(rng() % 2) * 255 : any(0, 255));
    SetMemImgDrawBright(rng() % 2 ? 0xFFFFFF : static_cast<uint32_t>(rng()));
    // Left and top lie in 0..20 and right and bottom in 90..128 and 70..96, so each area lies
    // inside the 128x96 image and is never empty.
    const int32_t area[4] = {any(0, 20), any(0, 20), any(90, 128), any(70, 96)};
    SetMemImgDrawArea(area);
    const uint32_t colour = bits == 16 ? rng() & 0xFFFF : static_cast<uint32_t>(rng());
    const int trans = any(0, 1);
    const MEMIMG* b = rng() % 3 == 0 ? &blend.image : nullptr;
    // Cases 0 to 5 take one value each; 6 and 7 both fall to the ellipse, so ellipses come twice
    // as often.
    switch (rng() % 8) {
      case 0: {
        // Texel coordinates reach two past the source on each side, to exercise the texel bounds.
        const int32_t v[3][4] = {{any(-20, 140), any(-20, 110), any(-2, w + 2), any(-2, h + 2)},
                                 {any(-20, 140), any(-20, 110), any(-2, w + 2), any(-2, h + 2)},
                                 {any(-20, 140), any(-20, 110), any(-2, w + 2), any(-2, h + 2)}};
        DrawPolygonMemImg(&dst.image, &src.image, v, trans, b, 0);
        break;
      }
      case 1: {
        const int32_t v[3][4] = {{any(-20, 140), any(-20, 110), 0, 0},
                                 {any(-20, 140), any(-20, 110), 0, 0},
                                 {any(-20, 140), any(-20, 110), 0, 0}};
        DrawPolygonMemImg(&dst.image, nullptr, v, 0, nullptr, colour);
        break;
      }
      case 2: {
        const int x = any(-10, 120);
        const int y = any(-10, 90);
        // The corners are given in the order top-left, top-right, bottom-left, bottom-right, each
        // jittered by up to 8 pixels.
        const int32_t points[8] = {x, y, x + any(5, 40), y + any(-8, 8), x + any(-8, 8), y + any(5, 40),
                                   x + any(5, 40), y + any(5, 40)};
        DrawQuadMemImg(&dst.image, &src.image, points, trans, b);
        break;
      }
      case 3:
        // The angle runs over 0.00..6.28 in hundredths and the scale over 0.25..3.00.
        DrawRotateMemImg(&dst.image, &src.image, any(0, 127), any(0, 95), static_cast<float>(any(0, 628)) / 100.0f,
                         static_cast<float>(any(25, 300)) / 100.0f, trans, 1, b);
        break;
      case 4: {
        const RECT r = {any(-10, 130), any(-10, 100), any(-10, 130), any(-10, 100)};
        // A null rectangle fills the whole image as far as the draw area reaches.
        DrawFillBoxMemImg(&dst.image, rng() % 10 == 0 ? nullptr : &r, colour);
        break;
      }
      case 5:
        DrawLineMemImg(&dst.image, any(-40, 170), any(-40, 140), any(-40, 170), any(-40, 140), colour);
        break;
      default:
        // Negative radii are included; they draw the same outline as the positive ones.
        DrawCircleMemImg(&dst.image, any(-10, 140), any(-10, 110), any(-30, 40), any(-30, 40), colour, any(0, 1));
        break;
    }
  }
  // The picture is saved before hashing, only so the scene can be looked at.
  blitfixture::SavePng(dst.image, "softrender_shape_scene_" + std::to_string(bits) + ".png");
  return blitfixture::HashCells(dst.image);
}

using ShapeScene = blitfixture::RendererTest;

TEST_F(ShapeScene, RandomSceneHashPerDepth) {
  // These are pinned values: any change to the renderer's output or to the random sequence changes
  // them.
  EXPECT_EQ(0x01438edddaec962dull, RandomShapeSceneHash(16));
  EXPECT_EQ(0x288abe5452675f6cull, RandomShapeSceneHash(32));
}

}  // namespace
