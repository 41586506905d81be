// Every generated shape loop against the reference model: textured triangles
// for every depth, source kind, blend mode, blend image, bright and
// transparency over seeded random triangles and pixels, and the flat shapes
// (triangles, boxes, lines, filled and outlined ellipses) in every mode. The
// pixels a shape covers, and the texel each takes, come from the same shape
// drawn in copy mode from a texture of texel numbers; the model then says
// what each covered pixel becomes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blend_reference.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using blitfixture::ReadCell;
using reference::Kind;

constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11, 5, 12};
constexpr Kind kKinds[] = {Kind::kPalette, Kind::kDirect, Kind::kAlpha};
constexpr int kSrcW = 9;
constexpr int kSrcH = 7;
constexpr int kDstW = 40;
constexpr int kDstH = 30;
constexpr uint32_t kUncovered = 0xFFFFFFFF;

class ShapeRules : public blitfixture::RendererTest {
 protected:
  // What draw(dest, source, colour) covers: per destination pixel the texel
  // it takes (drawn in copy mode from a texture of texel numbers; with no
  // texture the shape's colour is the number 0) and how many times it is
  // drawn (in add mode from a texture, or a colour, of 1): a triangle
  // spans the middle vertex's row twice when its top lies above row 0, and
  // lines cross.
  struct Covered {
    std::vector<int> texel;  // -1 where nothing is drawn
    std::vector<int> times;
  };
  template <class Draw>
  static Covered Coverage(Draw draw) {
    OwnedImage numbers;
    OwnedImage marks;
    EXPECT_EQ(0, CreateMemImg(&numbers.image, kSrcW, kSrcH, -1, 0, 1, 0, 0, 0, nullptr));
    for (int y = 0; y < kSrcH; ++y) {
      for (int x = 0; x < kSrcW; ++x) blitfixture::WriteCell(&numbers.image, x, y, static_cast<uint32_t>(y * kSrcW + x));
    }
    EXPECT_EQ(0, CreateMemImg(&marks.image, kDstW, kDstH, -1, 0, 1, 0, 0, 0, nullptr));
    FillMemImgRect(&marks.image, nullptr, kUncovered);
    SetMemImgBlendMode(0, 255);
    SetMemImgDrawBright(0xFFFFFF);
    draw(&marks.image, &numbers.image, 0);
    Covered out;
    for (int y = 0; y < kDstH; ++y) {
      for (int x = 0; x < kDstW; ++x) {
        const uint32_t v = ReadCell(marks.image, x, y);
        out.texel.push_back(v == kUncovered ? -1 : static_cast<int>(v));
      }
    }
    FillMemImgRect(&numbers.image, nullptr, 1);
    FillMemImgRect(&marks.image, nullptr, 0);
    SetMemImgBlendMode(2, 255);
    draw(&marks.image, &numbers.image, 1);
    SetMemImgBlendMode(0, 255);
    for (int y = 0; y < kDstH; ++y) {
      for (int x = 0; x < kDstW; ++x) out.times.push_back(static_cast<int>(ReadCell(marks.image, x, y) & 0xFF));
    }
    return out;
  }

  static std::string Describe(int bits, Kind kind, int mode, int p, bool blend, uint32_t bright, int trans) {
    return "bits " + std::to_string(bits) + " kind " + std::to_string(static_cast<int>(kind)) + " mode " +
           std::to_string(mode) + " p " + std::to_string(p) + " blend " + std::to_string(blend) + " bright " +
           std::to_string(bright) + " trans " + std::to_string(trans);
  }
};

TEST_F(ShapeRules, TexturedTrianglesMatchTheModel) {
  std::mt19937 rng(31);
  auto coord = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  for (int bits : {16, 32}) {
    for (Kind kind : kKinds) {
      for (int mode : kModes) {
        for (int blend = 0; blend < 2; ++blend) {
          for (int bright = 0; bright < 2; ++bright) {
            for (int trans = 0; trans < 2; ++trans) {
              for (int p : {static_cast<int>(rng() % 253) + 1, 0, 255}) {
                // A triangle partly outside the draw area, its texels partly
                // outside the source.
                const int32_t v[3][4] = {{coord(-6, 45), coord(-5, 34), coord(-2, kSrcW + 2), coord(-2, kSrcH + 2)},
                                         {coord(-6, 45), coord(-5, 34), coord(-2, kSrcW + 2), coord(-2, kSrcH + 2)},
                                         {coord(-6, 45), coord(-5, 34), coord(-2, kSrcW + 2), coord(-2, kSrcH + 2)}};
                Area(2, 1, kDstW - 3, kDstH - 2);
                const Covered cover = Coverage([&v](MEMIMG* d, const MEMIMG* s, uint32_t) {
                  DrawPolygonMemImg(d, s, v, 0, nullptr, 0);
                });
                OwnedImage src;
                OwnedImage dst;
                OwnedImage blendImage;
                reference::Source srcModel;
                reference::Image dstModel;
                reference::Blend blendModel;
                blitfixture::MakeSource(&rng, bits, kind, kSrcW, kSrcH, 0, &src, &srcModel);
                blitfixture::MakeDestination(&rng, bits, kDstW, kDstH, &dst, &dstModel);
                blitfixture::MakeBlend(&rng, kSrcW, kSrcH, &blendImage, &blendModel);
                MakeMemImgCurveTable(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
                reference::State st;
                st.mode = mode;
                st.param = p;
                st.bright = bright ? static_cast<uint32_t>(rng()) & 0xFFFFFF : 0xFFFFFF;
                for (int i = 0; i < 256; ++i) st.curve[i] = MemImgState.MemImgCurveTable[i];
                SetMemImgBlendMode(mode, p);
                SetMemImgDrawBright(st.bright);
                DrawPolygonMemImg(&dst.image, &src.image, v, trans, blend ? &blendImage.image : nullptr, 0);
                for (int pass = 1; pass <= 2; ++pass) {
                  std::vector<int> texels = cover.texel;
                  for (size_t i = 0; i < texels.size(); ++i) texels[i] = cover.times[i] >= pass ? texels[i] : -1;
                  reference::DrawTexels(st, &dstModel, srcModel, texels, trans, blend ? &blendModel : nullptr);
                }
                const std::string diff = blitfixture::FirstDifference(dst.image, dstModel);
                ASSERT_TRUE(diff.empty()) << Describe(bits, kind, mode, p, blend, st.bright, trans) << ": " << diff;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(ShapeRules, FlatShapesMatchTheModel) {
  std::mt19937 rng(37);
  // Each shape with the colour it is given; the model takes the colour as
  // the shape prepares it with the bright.
  struct Shape {
    const char* what;
    bool byTable;  // flat triangles: the bright through the scale table
    void (*draw)(MEMIMG*, uint32_t);
  };
  const Shape shapes[] = {
      {"triangle", true,
       [](MEMIMG* d, uint32_t c) {
         const int32_t v[3][4] = {{-4, 3, 0, 0}, {33, 8, 0, 0}, {12, 31, 0, 0}};
         DrawPolygonMemImg(d, nullptr, v, 0, nullptr, c);
       }},
      {"box", false, [](MEMIMG* d, uint32_t c) {
         const RECT r = {30, 25, 1, 4};
         DrawFillBoxMemImg(d, &r, c);
       }},
      {"lines", false, [](MEMIMG* d, uint32_t c) {
         DrawLineMemImg(d, -5, 2, 45, 20, c);
         DrawLineMemImg(d, 20, 35, 25, -7, c);
       }},
      {"filled ellipse", false, [](MEMIMG* d, uint32_t c) { DrawCircleMemImg(d, 18, 14, 15, 9, c, 1); }},
      {"circle", false, [](MEMIMG* d, uint32_t c) { DrawCircleMemImg(d, 18, 14, 11, 11, c, 0); }},
  };
  for (const Shape& shape : shapes) {
    Area(2, 1, kDstW - 3, kDstH - 2);
    const Covered cover = Coverage([&shape](MEMIMG* d, const MEMIMG*, uint32_t c) { shape.draw(d, c); });
    for (int bits : {16, 32}) {
      for (int mode : kModes) {
        for (int bright = 0; bright < 2; ++bright) {
          for (int p : {static_cast<int>(rng() % 253) + 1, 0, 255}) {
            OwnedImage dst;
            reference::Image dstModel;
            blitfixture::MakeDestination(&rng, bits, kDstW, kDstH, &dst, &dstModel);
            uint32_t colour = static_cast<uint32_t>(rng());
            if (bits == 16) colour &= 0xFFFF;
            const uint32_t b = bright ? static_cast<uint32_t>(rng()) & 0xFFFFFF : 0xFFFFFF;
            SetMemImgBlendMode(mode, p);
            SetMemImgDrawBright(b);
            shape.draw(&dst.image, colour);
            // The colour as the shape prepares it, then each covered pixel
            // by the rule of a direct source with no factor but p.
            reference::State st;
            st.param = p;
            st.bright = b;
            uint32_t prepared = colour;
            if (shape.byTable || (b & 0xFFFFFF) != 0xFFFFFF) {
              prepared = bits == 32 ? colour & 0xFF000000u : 0;
              const int shifts[3] = {0, bits == 32 ? 8 : 5, bits == 32 ? 16 : 11};
              const uint32_t masks[3] = {bits == 32 ? 255u : 31u, bits == 32 ? 255u : 63u, bits == 32 ? 255u : 31u};
              for (int i = 0; i < 3; ++i) {
                const uint32_t f = (colour >> shifts[i]) & masks[i];
                const uint32_t k = (b >> (8 * i)) & 0xFF;
                prepared |= (shape.byTable ? f * k / 255 : (f * k) >> 8) << shifts[i];
              }
            }
            st.bright = 0xFFFFFF;
            int effective = mode;
            if (mode == 1 && p == 255) effective = 0;
            const bool nothing = (mode >= 5 && mode <= 9) || mode > 11 || (p == 0 && mode >= 1 && mode <= 3);
            st.mode = effective;
            for (size_t i = 0; i < cover.times.size() && !nothing; ++i) {
              for (int k = 0; k < cover.times[i]; ++k) {
                dstModel.cells[i] = reference::GeneralRule(st, bits, prepared, dstModel.cells[i], -1, -1);
              }
            }
            const std::string diff = blitfixture::FirstDifference(dst.image, dstModel);
            ASSERT_TRUE(diff.empty()) << shape.what << " " << Describe(bits, Kind::kDirect, mode, p, false, b, 0)
                                      << ": " << diff;
          }
        }
      }
    }
  }
}

}  // namespace
