// Every generated blit loop against the reference model: for each path
// (clipped, transparent runs, stretched, rotated), depth, source kind, blend
// mode, blend image, brightness and transparency, at a random parameter and
// at the parameters with special forms, with both result sets of the
// processor-extension switch, over seeded random pixels.
#include <gtest/gtest.h>

#include <random>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blend_reference.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using reference::Kind;
using reference::Path;

// Every Check runs the modes in this order, -1 included.
constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11, 5, 9, 12, -1};
constexpr Kind kKinds[] = {Kind::kPalette, Kind::kDirect, Kind::kAlpha};
// A small source and a larger destination let draws cross the draw area on some sides and sit
// wholly inside it on others.
constexpr int kSrcW = 11;
constexpr int kSrcH = 7;
constexpr int kDstW = 40;
constexpr int kDstH = 30;

class BlitRules : public blitfixture::RendererTest {
 protected:
  // Draws one case through the renderer and the model and compares them.
  template <class Draw, class Model>
  void Check(Path path, int bits, Kind kind, int drawAids, Draw draw, Model model) {
    // Each Check takes the next seed, so every case can be repeated, but its seed depends on how
    // many Checks ran before it in the same fixture.
    std::mt19937 rng(seed_++);
    // The random parameter is in 1..253, so it never equals 0 or 255, which are tested on their
    // own.
    const int params[] = {static_cast<int>(rng() % 253) + 1, 0, 128, 255};
    // The second brightness is a random colour with byte 3 set to 0xFF.
    const uint32_t brights[] = {0xFFFFFF, 0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF)};
    // That gives 11 modes x 2 blends x 2 brights x 2 trans x 4 params x 2 switch settings = 1408
    // cases per Check, each with freshly filled images.
    for (int mode : kModes) {
      for (int blend = 0; blend < 2; ++blend) {
        for (uint32_t bright : brights) {
          for (int trans = 0; trans < 2; ++trans) {
            for (int p : params) {
              for (int mmx = 0; mmx < 2; ++mmx) {
                OwnedImage src;
                OwnedImage dst;
                OwnedImage blendImage;
                reference::Source srcModel;
                reference::Image dstModel;
                reference::Blend blendModel;
                blitfixture::MakeSource(&rng, bits, kind, kSrcW, kSrcH, drawAids, &src, &srcModel);
                blitfixture::MakeDestination(&rng, bits, kDstW, kDstH, &dst, &dstModel);
                // The blend image is one column wider than the source.
                blitfixture::MakeBlend(&rng, kSrcW + 1, kSrcH, &blendImage, &blendModel);
                // The curve table is rebuilt from two random numbers for each case and copied into
                // the model state right after.
                MakeMemImgCurveTable(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
                reference::State st;
                st.mode = mode;
                st.param = p;
                st.bright = bright;
                st.mmx = mmx != 0;
                for (int i = 0; i < 256; ++i) st.curve[i] = MemImgState.MemImgCurveTable[i];
                // The renderer's state is set only after the images are made, and the same area
                // array goes to both the renderer and the model.
                SetMemImgBlendMode(mode, p);
                SetMemImgDrawBright(bright);
                MmxUsable = mmx;
                // With a 40 x 30 destination this is the area {3, 2, 36, 27}.
                const int area[4] = {3, 2, kDstW - 4, kDstH - 3};
                SetMemImgDrawArea(area);
                const MEMIMG* b = blend ? &blendImage.image : nullptr;
                draw(&dst.image, &src.image, trans, b);
                model(st, &dstModel, srcModel, trans, blend ? &blendModel : nullptr, area);
                const std::string diff = blitfixture::FirstDifference(dst.image, dstModel);
                // Stops at the first differing case and prints every setting needed to repeat it.
                ASSERT_TRUE(diff.empty()) << PathName(path) << " bits " << bits << " kind " << static_cast<int>(kind)
                                          << " mode " << mode << " p " << p << " blend " << blend << " bright 0x"
                                          << std::hex << bright << std::dec << " trans " << trans << " mmx " << mmx
                                          << ": " << diff;
              }
            }
          }
        }
      }
    }
  }

  static const char* PathName(Path path) {
    switch (path) {
      case Path::kClipped:
        return "clipped";
      case Path::kRuns:
        return "runs";
      case Path::kExtend:
        return "stretched";
      case Path::kRotate:
        return "rotated";
    }
    // Reached only for a value outside the four named paths.
    return "";
  }

  uint32_t seed_ = 1;
};

// At (2, 1) the 11 x 7 source covers x 2-12 and y 1-7, while the area starts at x 3 and y 2.
TEST_F(BlitRules, ClippedPathMatchesTheModel) {
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      // One column and one row cut off by the draw area: never the run path.
      Check(
          Path::kClipped, bits, kind, 1,
          [](MEMIMG* d, const MEMIMG* s, int trans, const MEMIMG* b) { DrawMemImg(d, s, 2, 1, trans, b); },
          [](const reference::State& st, reference::Image* d, const reference::Source& s, int trans,
             const reference::Blend* b, const int* area) { reference::DrawPlain(Path::kClipped, st, d, s, 2, 1, trans, b, area); });
    }
  }
}

// At (9, 5) the source covers x 9-19 and y 5-11, all inside the area 3-36 by 2-27.
TEST_F(BlitRules, RunPathMatchesTheModel) {
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      // Wholly inside the draw area with a current run table; trans 0 takes
      // the clipped path without transparency.
      Check(
          Path::kRuns, bits, kind, 1,
          [](MEMIMG* d, const MEMIMG* s, int trans, const MEMIMG* b) { DrawMemImg(d, s, 9, 5, trans, b); },
          [](const reference::State& st, reference::Image* d, const reference::Source& s, int trans,
             const reference::Blend* b, const int* area) {
            reference::DrawPlain(trans == 1 ? Path::kRuns : Path::kClipped, st, d, s, 9, 5, trans, b, area);
          });
    }
  }
}

// The first shape is 27 x 19 from (1, 0), cut at the left and top. The second runs from 30 down to
// 6 and from 24 down to 18. The third is 6 x 4. Stretched and rotated draws pass drawAids 0.
TEST_F(BlitRules, StretchedDrawMatchesTheModel) {
  // Enlarged and clipped; mirrored both ways; shrunk.
  const int shapes[][4] = {{1, 0, 1 + 27, 0 + 19}, {30, 24, 6, 18}, {4, 3, 4 + 6, 3 + 4}};
  for (const auto& corners : shapes) {
    for (int bits : {16, 32}) {
      for (Kind kind : kKinds) {
        // r outlives Check because the lambda captures it by reference inside this loop body.
        const RECT r = {corners[0], corners[1], corners[2], corners[3]};
        Check(
            Path::kExtend, bits, kind, 0,
            [&r](MEMIMG* d, const MEMIMG* s, int trans, const MEMIMG* b) { DrawExtendMemImg(d, s, &r, trans, b); },
            [&corners](const reference::State& st, reference::Image* d, const reference::Source& s, int trans,
                       const reference::Blend* b, const int* area) {
              reference::DrawExtend(st, d, s, corners, trans, b, area);
            });
      }
    }
  }
}

TEST_F(BlitRules, RotatedDrawMatchesTheModel) {
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      Check(
          Path::kRotate, bits, kind, 0,
          [](MEMIMG* d, const MEMIMG* s, int trans, const MEMIMG* b) {
            // By the model's rule, source pixel (i, j) lands on (6 - 5 + i, 4 - 3 + j) = (1 + i, 1
            // + j). So columns 1-2 and row 1 fall outside the area.
            DrawRotateMemImg(d, s, 6, 4, 0.0f, 1.0f, trans, 0, b);
          },
          [](const reference::State& st, reference::Image* d, const reference::Source& s, int trans,
             const reference::Blend* b, const int* area) {
            reference::DrawRotateUnturned(st, d, s, 6, 4, trans, b, area);
          });
    }
  }
}

}  // namespace
