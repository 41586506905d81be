// The blits' exact values: the edge cases with fixed results, the two result
// sets of the processor-extension switch, the stretched draw's column
// choices, the rotated draw's placement, and the refusals that keep a draw
// inside its images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using blitfixture::ReadCell;
using blitfixture::WriteCell;

class BlitValues : public blitfixture::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    MakeMemImgCurveTable(128, 255);  // weight = blend byte
    Area(0, 0, 64, 64);
  }
  // An image of one format filled with one value.
  static void Make(OwnedImage* out, int w, int h, int format, int palette, int alpha, uint32_t fill,
                   uint32_t trans = 0, int aids = 0) {
    ASSERT_EQ(0, CreateMemImg(&out->image, w, h, -1, trans, format, palette, alpha, aids, nullptr));
    FillMemImgRect(&out->image, nullptr, fill);
  }
};

TEST_F(BlitValues, ProcessorExtensionSwitchGivesTwoResultSets) {
  // Mode 2 at p 255 over bytes (0x80, 0x80, 0x80, 0xFF) from (0x80, 0x80, 0x80, 0x01).
  struct Case {
    int mmx;
    int mode;
    uint32_t expect;
  };
  const Case cases[] = {
      {1, 2, 0xFFFFFFFFu}, {0, 2, 0x01FFFFFFu},  // per-byte saturation / short packed form
      {1, 3, 0xFE000000u}, {0, 3, 0x00010100u},  // byte 3 subtracted too / packed subtract
  };
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage dst;
    Make(&src, 1, 1, 1, 0, 0, 0x01808080);
    Make(&dst, 1, 1, 1, 0, 0, 0xFF808080);
    MmxUsable = c.mmx;
    SetMemImgBlendMode(c.mode, 255);
    DrawMemImg(&dst.image, &src.image, 0, 0, 0, nullptr);
    EXPECT_EQ(c.expect, ReadCell(dst.image, 0, 0)) << "mmx " << c.mmx << " mode " << c.mode;
    // The stretched draw has the switch for subtract only.
    const RECT twice = {0, 0, 2, 1};
    OwnedImage wide;
    Make(&wide, 2, 1, 1, 0, 0, 0xFF808080);
    DrawExtendMemImg(&wide.image, &src.image, &twice, 0, nullptr);
    const uint32_t stretched = c.mode == 3 ? c.expect : 0x01FFFFFFu;
    EXPECT_EQ(stretched, ReadCell(wide.image, 1, 0)) << "stretched mmx " << c.mmx << " mode " << c.mode;
  }
}

TEST_F(BlitValues, SpecialFormsAgainstTheGeneralRule) {
  struct Case {
    const char* what;
    int bits;
    int mode, param;
    uint32_t src, dst;
    int trans;  // 1 with a run table: the run path
    uint32_t expect;
  };
  const Case cases[] = {
      {"halving rule", 32, 1, 128, 0x00010101, 0x00010101, 0, 0x00000000},
      {"lerp rule on the run path", 32, 1, 128, 0x00010101, 0x00010101, 1, 0x00010101},
      {"16-bit lerp table", 16, 1, 64, 0xFFFF, 0x0000, 0, (7u << 11) | (16u << 5) | 7u},
      {"16-bit parameter lerp on the run path", 16, 1, 254, 0x0000, 0xF800, 1, 1u << 11},
      {"mode 10 inverts black to white", 16, 10, 255, 0x0000, 0x1234, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage dst;
    const int format = c.bits == 32 ? 1 : 0;
    // A transparent colour no pixel has, so that the run table is all opaque.
    Make(&src, 1, 1, format, 0, 0, 0, 0x5A5A, 1);
    BASEIMAGE picture{};
    picture.ColorData = *GetMemImgColorData(format, 0, 0);
    uint32_t cell = c.src;
    picture.Width = picture.Height = 1;
    picture.Pitch = 4;
    picture.Pixels = &cell;
    ASSERT_EQ(0, BltBaseImageToMemImg(&picture, nullptr, &src.image, 0, 0, 1, 1, 0, 0, 0));
    Make(&dst, 1, 1, format, 0, 0, c.dst);
    SetMemImgBlendMode(c.mode, c.param);
    DrawMemImg(&dst.image, &src.image, 0, 0, c.trans, nullptr);
    EXPECT_EQ(c.expect, ReadCell(dst.image, 0, 0)) << c.what;
  }
}

TEST_F(BlitValues, ParameterExitsAndModesThatDrawNothing) {
  struct Case {
    int mode, param, palette;
    bool drawn;
  };
  const Case cases[] = {
      {1, 0, 0, false}, {2, 0, 0, false}, {3, 0, 0, false}, {3, 0, 1, true},
      {5, 128, 0, false}, {9, 128, 0, false}, {12, 128, 0, false}, {-1, 128, 0, false},
  };
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage dst;
    Make(&src, 2, 1, 1, c.palette, 0, c.palette ? 0 : 0x00102030);
    if (c.palette) {
      const uint32_t entry = 0x00102030;
      std::memcpy(src.image.Base->Palette, &entry, 4);
    }
    Make(&dst, 2, 1, 1, 0, 0, 0xAB112233);
    SetMemImgBlendMode(c.mode, c.param);
    DrawMemImg(&dst.image, &src.image, 0, 0, 0, nullptr);
    // Subtracting nothing from a palette source still sets the lowest bits
    // of green and red and clears byte 3.
    EXPECT_EQ(c.drawn ? ((0xAB112233u & 0xFFFFFF) | 0x10100) : 0xAB112233u, ReadCell(dst.image, 1, 0))
        << "mode " << c.mode << " p " << c.param;
  }
}

TEST_F(BlitValues, BlendWeightZeroAndBright) {
  OwnedImage blend;
  Make(&blend, 1, 1, 2, 0, 0, 0);
  MakeMemImgCurveTable(128, 255);  // byte 0 -> weight 0
  struct Case {
    int mode;
    uint32_t expect;
  };
  // Source 0x00406080 over 0xAB112233.
  const Case cases[] = {{0, 0xAB112233u}, {1, 0xAB112233u}, {10, 0xAB112233u}, {11, 0xAB112233u},
                        {2, 0x00112233u}, {4, 0xAB000000u}};
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage dst;
    Make(&src, 1, 1, 1, 0, 0, 0x00406080);
    Make(&dst, 1, 1, 1, 0, 0, 0xAB112233);
    SetMemImgBlendMode(c.mode, 200);
    DrawMemImg(&dst.image, &src.image, 0, 0, 0, &blend.image);
    EXPECT_EQ(c.expect, ReadCell(dst.image, 0, 0)) << "mode " << c.mode;
  }
  // Bright's top byte is ignored; 0x00FFFFFE scales blue by 254/255.
  for (uint32_t bright : {0xFFFFFFFFu, 0x00FFFFFEu}) {
    OwnedImage src;
    OwnedImage dst;
    Make(&src, 1, 1, 1, 0, 0, 0x7F4080FF);
    Make(&dst, 1, 1, 1, 0, 0, 0);
    SetMemImgBlendMode(0, 255);
    SetMemImgDrawBright(bright);
    DrawMemImg(&dst.image, &src.image, 0, 0, 0, nullptr);
    EXPECT_EQ(bright == 0xFFFFFFFFu ? 0x7F4080FFu : 0x004080FEu, ReadCell(dst.image, 0, 0));
  }
}

TEST_F(BlitValues, AlphaSourcesByTransparencyFlag) {
  struct Case {
    int mode, param, trans;
    uint32_t alpha;
    uint32_t expect;
  };
  // Colour 0x00FF8040 over 0x11223344.
  const Case cases[] = {
      {0, 255, 0, 0, 0x00FF8040u},     // plain copy ignores alpha, the alpha byte comes along
      {1, 255, 1, 0, 0x11223344u},     // alpha 0 skipped
      {1, 255, 1, 255, 0xFFFF8040u},   // alpha 255 copied whole
      {1, 255, 1, 128, 0x11905942u},   // mode 0 by alpha alone: d + floor((s - d) x a / 256)
      {4, 0, 1, 0, 0x11223344u},       // multiply skips alpha 0 with the flag
      {4, 0, 0, 0, 0x11000000u},       // and blackens without it
  };
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage dst;
    Make(&src, 1, 1, 1, 0, 1, (c.alpha << 24) | 0xFF8040);
    Make(&dst, 1, 1, 1, 0, 0, 0x11223344);
    SetMemImgBlendMode(c.mode, c.param);
    DrawMemImg(&dst.image, &src.image, 0, 0, c.trans, nullptr);
    EXPECT_EQ(c.expect, ReadCell(dst.image, 0, 0)) << "mode " << c.mode << " trans " << c.trans << " a " << c.alpha;
  }
}

// The source columns a stretched row takes, read from a source whose
// pixels are their own column numbers.
std::vector<uint32_t> StretchedColumns(int srcW, int x1, int x2, int areaLeft, int mode) {
  OwnedImage src;
  OwnedImage dst;
  EXPECT_EQ(0, CreateMemImg(&src.image, srcW, 1, -1, 0xFFFFFFFF, 1, 0, 0, 0, nullptr));
  for (int x = 0; x < srcW; ++x) WriteCell(&src.image, x, 0, static_cast<uint32_t>(x));
  EXPECT_EQ(0, CreateMemImg(&dst.image, 16, 1, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&dst.image, nullptr, 0xEEEEEEEE);
  const int32_t area[4] = {areaLeft, 0, 16, 1};
  SetMemImgDrawArea(area);
  SetMemImgBlendMode(mode, 0);
  const RECT r = {x1, 0, x2, 1};
  DrawExtendMemImg(&dst.image, &src.image, &r, 0, nullptr);
  std::vector<uint32_t> out;
  for (int x = 0; x < 16; ++x) {
    const uint32_t v = ReadCell(dst.image, x, 0);
    if (v != 0xEEEEEEEE) out.push_back(v);
  }
  return out;
}

TEST_F(BlitValues, StretchedColumnChoices) {
  using V = std::vector<uint32_t>;
  EXPECT_EQ((V{0, 0, 0, 1, 1}), StretchedColumns(2, 0, 5, 0, 0));
  EXPECT_EQ((V{1, 1, 1, 0, 0}), StretchedColumns(2, 5, 0, 0, 0));
  EXPECT_EQ((V{0, 1, 1}), StretchedColumns(2, 0, 5, 2, 0));  // clipping keeps the columns
  // 4 wide into 2: the fast copy takes 0 and 1; the general loops 0 and 2
  // (mode 11 at p 0 leaves d, so read them from mode 4 on white instead).
  EXPECT_EQ((V{0, 1}), StretchedColumns(4, 0, 2, 0, 0));
  OwnedImage src;
  OwnedImage dst;
  ASSERT_EQ(0, CreateMemImg(&src.image, 4, 1, -1, 0, 1, 0, 0, 0, nullptr));
  for (int x = 0; x < 4; ++x) WriteCell(&src.image, x, 0, static_cast<uint32_t>(x) * 0x40);
  ASSERT_EQ(0, CreateMemImg(&dst.image, 2, 1, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&dst.image, nullptr, 0xFF);
  Area(0, 0, 2, 1);
  SetMemImgBlendMode(4, 0);
  const RECT r = {0, 0, 2, 1};
  DrawExtendMemImg(&dst.image, &src.image, &r, 0, nullptr);
  EXPECT_EQ(0x00u, ReadCell(dst.image, 0, 0));  // blue 0 x 255 >> 8
  EXPECT_EQ(0x7Fu, ReadCell(dst.image, 1, 0));  // column 2: 0x80 x 255 >> 8
}

TEST_F(BlitValues, RotatedPlacementAtAngleZeroAndQuarterTurn) {
  // A 4 x 4 source at x = 100: columns 98..101 take source columns 0..3.
  for (int width : {4, 3}) {
    OwnedImage src;
    OwnedImage dst;
    ASSERT_EQ(0, CreateMemImg(&src.image, width, 4, -1, 0, 1, 0, 0, 0, nullptr));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < width; ++x) WriteCell(&src.image, x, y, static_cast<uint32_t>(y * 16 + x + 1));
    }
    ASSERT_EQ(0, CreateMemImg(&dst.image, 128, 16, -1, 0, 1, 0, 0, 0, nullptr));
    FillMemImgRect(&dst.image, nullptr, 0);
    Area(0, 0, 128, 16);
    DrawRotateMemImg(&dst.image, &src.image, 100, 8, 0.0f, 1.0f, 0, 0, nullptr);
    const int first = 100 - width / 2;
    for (int y = 0; y < 16; ++y) {
      for (int x = 90; x < 110; ++x) {
        const bool inside = x >= first && x < first + width && y >= 6 && y < 10;
        const uint32_t want = inside ? static_cast<uint32_t>((y - 6) * 16 + (x - first) + 1) : 0;
        ASSERT_EQ(want, ReadCell(dst.image, x, y)) << "width " << width << " at " << x << ", " << y;
      }
    }
  }
  // A quarter turn: 4 wide and 2 high covers 2 columns and 4 rows, turned
  // clockwise: the source's top row lands in the right column.
  OwnedImage src;
  OwnedImage dst;
  ASSERT_EQ(0, CreateMemImg(&src.image, 4, 2, -1, 0, 1, 0, 0, 0, nullptr));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) WriteCell(&src.image, x, y, static_cast<uint32_t>(y * 16 + x + 1));
  }
  ASSERT_EQ(0, CreateMemImg(&dst.image, 32, 32, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&dst.image, nullptr, 0);
  Area(0, 0, 32, 32);
  DrawRotateMemImg(&dst.image, &src.image, 16, 16, static_cast<float>(M_PI / 2), 1.0f, 0, 0, nullptr);
  int drawn = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) drawn += ReadCell(dst.image, x, y) != 0 ? 1 : 0;
  }
  EXPECT_EQ(8, drawn);
  EXPECT_EQ(1u, ReadCell(dst.image, 17, 14));   // source (0, 0)
  EXPECT_EQ(17u, ReadCell(dst.image, 16, 14));  // source (0, 1)
  EXPECT_EQ(4u, ReadCell(dst.image, 17, 17));   // source (3, 0)
  // Scale 2 at angle 0: every source pixel covers a 2 x 2 block.
  FillMemImgRect(&dst.image, nullptr, 0);
  DrawRotateMemImg(&dst.image, &src.image, 16, 16, 0.0f, 2.0f, 0, 0, nullptr);
  EXPECT_EQ(1u, ReadCell(dst.image, 12, 14));
  EXPECT_EQ(1u, ReadCell(dst.image, 13, 15));
  EXPECT_EQ(2u, ReadCell(dst.image, 14, 14));
  EXPECT_EQ(20u, ReadCell(dst.image, 19, 17));
  EXPECT_EQ(0u, ReadCell(dst.image, 20, 16));
}

TEST_F(BlitValues, RefusalsKeepTheDrawInsideItsImages) {
  OwnedImage src;
  OwnedImage dst;
  OwnedImage small;
  OwnedImage other;
  Make(&src, 8, 8, 1, 0, 0, 0x00FFFFFF);
  Make(&dst, 16, 16, 1, 0, 0, 0);
  Make(&small, 4, 4, 2, 0, 0, 255);
  Make(&other, 8, 8, 0, 0, 0, 0xFFFF);
  SetMemImgBlendMode(1, 128);
  auto untouched = [&]() {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (ReadCell(dst.image, x, y) != 0) return false;
      }
    }
    return true;
  };
  // A blend image smaller than what the draw reads.
  DrawMemImg(&dst.image, &src.image, 0, 0, 0, &small.image);
  const RECT stretched = {0, 0, 16, 16};
  DrawExtendMemImg(&dst.image, &src.image, &stretched, 0, &small.image);
  DrawRotateMemImg(&dst.image, &src.image, 8, 8, 0.5f, 1.0f, 0, 0, &small.image);
  // Formats that differ, a destination with alpha, a dead image, a zero scale.
  DrawMemImg(&dst.image, &other.image, 0, 0, 0, nullptr);
  OwnedImage alphaDest;
  Make(&alphaDest, 16, 16, 1, 0, 1, 0);
  DrawMemImg(&alphaDest.image, &src.image, 0, 0, 0, nullptr);
  EXPECT_EQ(0u, ReadCell(alphaDest.image, 0, 0));
  MEMIMG dead{};
  DrawMemImg(&dst.image, &dead, 0, 0, 0, nullptr);
  DrawRotateMemImg(&dst.image, &src.image, 8, 8, 0.0f, 0.0f, 0, 0, nullptr);
  EXPECT_TRUE(untouched());
  // The blend image covers the part that is read: only the visible corner.
  Area(0, 0, 4, 4);
  DrawMemImg(&dst.image, &src.image, 0, 0, 0, &small.image);
  EXPECT_NE(0u, ReadCell(dst.image, 3, 3));
  // A draw area beyond the destination is cut to it; an inverted one is empty.
  Area(-50, -50, 500, 500);
  SetMemImgBlendMode(0, 255);
  DrawMemImg(&dst.image, &src.image, 12, 12, 0, nullptr);
  EXPECT_EQ(0x00FFFFFFu, ReadCell(dst.image, 15, 15));
  FillMemImgRect(&dst.image, nullptr, 0);
  Area(10, 10, 2, 2);
  DrawMemImg(&dst.image, &src.image, 0, 0, 0, nullptr);
  DrawExtendMemImg(&dst.image, &src.image, &stretched, 0, nullptr);
  DrawRotateMemImg(&dst.image, &src.image, 8, 8, 0.5f, 1.0f, 0, 0, nullptr);
  EXPECT_TRUE(untouched());
}

}  // namespace
