// Blits against each other and against pinned pictures: the run path against
// the clipped path wherever neither has a special form, the stretched draw
// of the source's own size against the plain draw, and a seeded random scene
// of every blit per depth hashed.
#include <gtest/gtest.h>

#include <random>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using reference::Kind;

// The blend modes every sweep uses. RandomSceneHash picks one with rng() % 7, so the list must
// keep exactly seven entries.
constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11};
// RandomSceneHash picks from this list with rng() % 3, so it must keep three entries.
constexpr Kind kKinds[] = {Kind::kPalette, Kind::kDirect, Kind::kAlpha};

class BlitScene : public blitfixture::RendererTest {
 protected:
  // Two equal destinations, a source with a run table and a blend image.
  struct Scene {
    // a and b are the two destinations and start equal cell for cell; src and blend are both 13 x
    // 9.
    OwnedImage src, a, b, blend;
    reference::Source srcModel;
    reference::Image model;
    reference::Blend blendModel;
  };
  static void Make(std::mt19937* rng, int bits, Kind kind, Scene* s) {
    blitfixture::MakeSource(rng, bits, kind, 13, 9, 1, &s->src, &s->srcModel);
    // Copying the generator before a is made lets b be built from the same state, so both
    // destinations get identical contents. The twin is then dropped, so rng advances past only one
    // destination. Both calls write s->model; the second overwrites the first with an equal model.
    std::mt19937 twin = *rng;
    blitfixture::MakeDestination(rng, bits, 32, 24, &s->a, &s->model);
    blitfixture::MakeDestination(&twin, bits, 32, 24, &s->b, &s->model);
    // The blend image has the source's 13 x 9 size, so it covers every source pixel a draw reads.
    blitfixture::MakeBlend(rng, 13, 9, &s->blend, &s->blendModel);
  }
  // Copies b's cells row by row into a model image and lets FirstDifference compare a against it.
  // An empty string means every cell matched; otherwise the message names the case and the first
  // differing cell.
  static void ExpectSame(const MEMIMG& a, const MEMIMG& b, const std::string& what) {
    reference::Image copy;
    copy.width = a.Width;
    copy.height = a.Height;
    for (int y = 0; y < a.Height; ++y) {
      for (int x = 0; x < a.Width; ++x) copy.cells.push_back(blitfixture::ReadCell(b, x, y));
    }
    const std::string diff = blitfixture::FirstDifference(a, copy);
    EXPECT_TRUE(diff.empty()) << what << ": " << diff;
  }
};

TEST_F(BlitScene, RunPathMatchesClippedPathOutsideTheSpecialForms) {
  std::mt19937 rng(7);
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      for (int mode : kModes) {
        for (int blend = 0; blend < 2; ++blend) {
          for (int bright = 0; bright < 2; ++bright) {
            // rng() % 254 + 1 gives 1..254, and 128 is moved to 129. The parameter therefore never
            // takes 0, 128 or 255, and the comparison stays away from those values.
            int p = static_cast<int>(rng() % 254) + 1;
            if (p == 128) p = 129;
            // The 16-bit plain alpha mode has the lerp table on the clipped path.
            if (bits == 16 && mode == 1 && !blend && !bright && kind != Kind::kAlpha) continue;
            Scene s;
            Make(&rng, bits, kind, &s);
            MakeMemImgCurveTable(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
            SetMemImgBlendMode(mode, p);
            SetMemImgDrawBright(bright ? 0x80C0F0 : 0xFFFFFF);
            Area(0, 0, 32, 24);
            const MEMIMG* b = blend ? &s.blend.image : nullptr;
            // Both draws place the source at (5, 4), so its 13 x 9 cells fall inside the 32 x 24
            // destination with no edge clipping.
            DrawMemImg(&s.a.image, &s.src.image, 5, 4, 1, b);  // transparent runs
            DrawMemImg(&s.b.image, &s.src.image, 5, 4, 2, b);  // clipped, transparency on
            ExpectSame(s.a.image, s.b.image,
                       "bits " + std::to_string(bits) + " kind " + std::to_string(static_cast<int>(kind)) + " mode " +
                           std::to_string(mode) + " p " + std::to_string(p));
          }
        }
      }
    }
  }
}

TEST_F(BlitScene, OwnSizeStretchIsThePlainDraw) {
  std::mt19937 rng(11);
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      for (int mode : kModes) {
        // The braced list is rebuilt each time this loop starts, so a new random parameter is
        // drawn once per mode, alongside the fixed 128 and 255.
        for (int p : {128, 255, static_cast<int>(rng() % 254) + 1}) {
          for (int trans = 0; trans < 3; ++trans) {
            Scene s;
            Make(&rng, bits, kind, &s);
            SetMemImgBlendMode(mode, p);
            SetMemImgDrawBright(0xFFFFFF);
            Area(0, 0, 32, 24);
            // right and bottom are exclusive: 6 + 13 = 19 and 3 + 9 = 12 give a 13 x 9 rectangle.
            // The stretch therefore has a factor of one and should match the plain draw at (6, 3).
            const RECT own = {6, 3, 6 + 13, 3 + 9};
            DrawExtendMemImg(&s.a.image, &s.src.image, &own, trans, nullptr);
            DrawMemImg(&s.b.image, &s.src.image, 6, 3, trans, nullptr);
            ExpectSame(s.a.image, s.b.image, "mode " + std::to_string(mode) + " p " + std::to_string(p));
          }
        }
      }
    }
  }
}

// Every blit at random places, sizes, angles and draw states; the hash of
// the destination is pinned per depth.
uint64_t RandomSceneHash(int bits) {
  // The seed depends on the depth, and the pinned hash depends on every rng() call below. Adding,
  // removing or reordering a draw from the generator changes both hashes.
  std::mt19937 rng(2024 + bits);
  OwnedImage dst;
  reference::Image dstModel;
  blitfixture::MakeDestination(&rng, bits, 96, 72, &dst, &dstModel);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 240; ++i) {
    OwnedImage src;
    OwnedImage blend;
    reference::Source srcModel;
    reference::Blend blendModel;
    const int w = 1 + static_cast<int>(rng() % 24);
    const int h = 1 + static_cast<int>(rng() % 24);
    // The source size is 1..24 in each direction, its kind is one of the three, and the last flag
    // picks whether it has a run table.
    blitfixture::MakeSource(&rng, bits, kKinds[rng() % 3], w, h, static_cast<int>(rng() % 2), &src, &srcModel);
    blitfixture::MakeBlend(&rng, w, h, &blend, &blendModel);
    MakeMemImgCurveTable(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
    // One time in four the parameter is (0 or 1) x 127 + 1, that is 1 or 128; otherwise it is any
    // value 0..255.
    SetMemImgBlendMode(kModes[rng() % 7], static_cast<int>(rng() % 4 == 0 ? (rng() % 2) * 127 + 1 : rng() % 256));
    SetMemImgDrawBright(rng() % 2 ? 0xFFFFFF : static_cast<uint32_t>(rng()));
    // Toggles the processor-extension switch so both result sets feed the hash.
    MmxUsable = static_cast<int>(rng() % 2);
    // left and top fall in 0..19, right in 60..96 and bottom in 50..72, so the area can reach the
    // 96 x 72 destination's full edges but not beyond.
    const int32_t area[4] = {static_cast<int32_t>(rng() % 20), static_cast<int32_t>(rng() % 20),
                             static_cast<int32_t>(60 + rng() % 37), static_cast<int32_t>(50 + rng() % 23)};
    SetMemImgDrawArea(area);
    // x runs from -10 to 99 and y from -10 to 79, so some draws start off the top or left edge or
    // past the right or bottom edge.
    const int x = static_cast<int>(rng() % 110) - 10;
    const int y = static_cast<int>(rng() % 90) - 10;
    const int trans = static_cast<int>(rng() % 3);
    const MEMIMG* b = rng() % 3 == 0 ? &blend.image : nullptr;
    switch (rng() % 3) {
      case 0:
        DrawMemImg(&dst.image, &src.image, x, y, trans, b);
        break;
      case 1: {
        // right = x + (0..59) - 20, so the rectangle's width ranges from -20 to 39. Zero and
        // negative, mirrored, widths are included.
        const RECT r = {x, y, x + static_cast<int>(rng() % 60) - 20, y + static_cast<int>(rng() % 60) - 20};
        DrawExtendMemImg(&dst.image, &src.image, &r, trans, b);
        break;
      }
      default:
        // The angle is uniform in -1..6 radians and the scale in 0.25..3.25.
        DrawRotateMemImg(&dst.image, &src.image, x, y, unit(rng) * 7.0f - 1.0f, unit(rng) * 3.0f + 0.25f, trans,
                         0, b);
        break;
    }
  }
  // The picture is written out for inspection only; the result is the hash of the cells.
  blitfixture::SavePng(dst.image, "softrender_blit_scene_" + std::to_string(bits) + ".png");
  return blitfixture::HashCells(dst.image);
}

TEST_F(BlitScene, RandomSceneHashPerDepth) {
  // Any change in a blit's output, the fixture's generators or the draw sequence changes these
  // constants.
  EXPECT_EQ(0x764b1dacdbed4208ull, RandomSceneHash(16));
  EXPECT_EQ(0xdcfcd4e17682d337ull, RandomSceneHash(32));
}

}  // namespace
