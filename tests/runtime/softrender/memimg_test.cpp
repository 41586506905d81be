/*
 * These tests check the scale, signed scale, lerp and curve tables that InitMemImgTables and
 * MakeMemImgCurveTable leave in MemImgState. They also follow an image's life: from CreateMemImg
 * or InitMemImg, through DeriveMemImg views, to ReleaseMemImg. The image tests read the shared
 * Base for pitch, shift, palette, alpha, format and reference count. The tables are global state,
 * so each table test first rebuilds what it reads.
 */
#include "runtime/softrender/memimg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/softrender/memimg_state.h"

namespace {

TEST(MemImgTables, EdgeValuesOfTheThreeTables) {
  InitMemImgTables();
  const auto& s = MemImgState;
  // The second index is offset by 256, so -255..255 map to 1..511. Row 255 returns its input, and
  // row 128 maps ±255 to ±128 and -1 to 0.
  EXPECT_EQ(s.MemImgSignedScaleTable[255][-255 + 256], -255);
  EXPECT_EQ(s.MemImgSignedScaleTable[128][-1 + 256], 0);
  EXPECT_EQ(s.MemImgSignedScaleTable[128][-255 + 256], -128);
  EXPECT_EQ(s.MemImgSignedScaleTable[128][255 + 256], 128);
  EXPECT_EQ(s.MemImgSignedScaleTable[1][-254 + 256], 0);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(s.MemImgSignedScaleTable[a][0], 0);
  // These points match a x b / 255 rounded down: 254 x 254 / 255 = 253.0 gives 253, and 1 x 254 /
  // 255 gives 0.
  EXPECT_EQ(s.MemImgScaleTable[255][255], 255);
  EXPECT_EQ(s.MemImgScaleTable[128][255], 128);
  EXPECT_EQ(s.MemImgScaleTable[1][254], 0);
  EXPECT_EQ(s.MemImgScaleTable[254][254], 253);
  // The first index is a weight 0..63. These points match (w x a + (63 - w) x b) / 63 rounded
  // down: 31 x 31 / 63 = 15.25 gives 15, and 31 x 63 / 63 = 31.
  EXPECT_EQ(s.MemImgLerpTable[63][10][50], 10);
  EXPECT_EQ(s.MemImgLerpTable[0][10][50], 50);
  EXPECT_EQ(s.MemImgLerpTable[32][63][0], 32);
  EXPECT_EQ(s.MemImgLerpTable[32][0][63], 31);
  EXPECT_EQ(s.MemImgLerpTable[31][31][0], 15);
}

TEST(MemImgTables, CurveTableRows) {
  struct Case {
    int p, r;
    int expect[10];  // entries 0, 64, 127, 128, 129, 200, 254, 255 and two spare
  };
  const int index[8] = {0, 64, 127, 128, 129, 200, 254, 255};
  // With p 0, every entry is 255. With p 128 and r 255, the table is the identity. With p 255 and
  // r 255, only entry 255 is non-zero.
  const Case cases[] = {
      {0, 77, {255, 255, 255, 255, 255, 255, 255, 255}},
      {128, 255, {0, 64, 127, 128, 129, 200, 254, 255}},
      {128, 0, {0, 0, 0, 128, 255, 255, 255, 255}},
      {128, 128, {0, 1, 126, 128, 130, 255, 255, 255}},
      {255, 255, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    MakeMemImgCurveTable(c.p, c.r);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(MemImgState.MemImgCurveTable[index[i]], c.expect[i]) << "p " << c.p << " r " << c.r << " i " << index[i];
    }
  }
}

TEST(MemImg, PitchAndShiftFollowTheRow) {
  struct Case {
    int format, alpha, width, pitch;
    int expectPitch, expectShift;
  };
  // A pitch of -1 asks CreateMemImg to choose one. Widths of 5 and 3 at 2 bytes both get 16, yet
  // only width 5 gets a shift of 4. A given pitch such as 1000 is kept, with shift -1.
  const Case cases[] = {
      {0, 1, 10, -1, 48, -1}, {0, 0, 16, -1, 32, 5}, {0, 0, 5, -1, 16, 4},
      {0, 0, 3, -1, 16, -1},  {1, 0, 8, 1024, 1024, 10}, {1, 0, 8, 1000, 1000, -1},
  };
  for (const Case& c : cases) {
    MEMIMG image = {};
    ASSERT_EQ(CreateMemImg(&image, c.width, 2, c.pitch, 0, c.format, 0, c.alpha, 0, nullptr), 0);
    EXPECT_EQ(image.Base->Pitch, c.expectPitch) << c.width;
    EXPECT_EQ(image.Base->PitchShift, c.expectShift) << c.width;
    // Creating into an image that is already live fails with -1 and leaves it for the release
    // below.
    EXPECT_EQ(CreateMemImg(&image, c.width, 2, c.pitch, 0, c.format, 0, c.alpha, 0, nullptr), -1);
    ReleaseMemImg(&image);
  }
}

TEST(MemImg, PaletteDropsAlphaAndBlendFormatDropsBoth) {
  MEMIMG palette = {};
  ASSERT_EQ(CreateMemImg(&palette, 4, 4, -1, 0, 1, 1, 1, 1, nullptr), 0);
  EXPECT_EQ(palette.Base->UsePalette, 1);
  EXPECT_EQ(palette.Base->UseAlpha, 0);
  EXPECT_NE(palette.Base->Palette, nullptr);
  EXPECT_EQ(palette.Base->ColorData->PixelByte, 1);
  MEMIMG blend = {};
  // Format 2 clears both the palette and alpha flags and builds no run table, even though the aids
  // flag is set.
  ASSERT_EQ(CreateMemImg(&blend, 4, 4, -1, 0, 2, 1, 1, 1, nullptr), 0);
  EXPECT_EQ(blend.Base->UsePalette, 0);
  EXPECT_EQ(blend.Base->UseAlpha, 0);
  EXPECT_EQ(blend.Base->RunTable, nullptr);
  ReleaseMemImg(&palette);
  ReleaseMemImg(&blend);
}

TEST(MemImg, ViewsShareTheBaseUntilTheLastRelease) {
  MEMIMG whole = {};
  ASSERT_EQ(CreateMemImg(&whole, 8, 8, -1, 0, 1, 0, 0, 0, nullptr), 0);
  MEMIMG view = {};
  MEMIMG inner = {};
  // The arguments are x, y, width and height in the parent. The view covers columns 2..7 and rows
  // 1..7, and inner at (1, 1) of the view lands at (3, 2) of whole.
  DeriveMemImg(&view, &whole, 2, 1, 6, 7);
  ASSERT_EQ(CheckValidMemImg(&view), 1);
  DeriveMemImg(&inner, &view, 1, 1, 2, 2);
  EXPECT_EQ(inner.Pixels, whole.Pixels + 2 * whole.Base->Pitch + 3 * 4);
  EXPECT_EQ(whole.Base->RefCount, 3);
  MEMIMG refused = {};
  // 3 + 6 = 9 columns exceed the 8-wide parent, so the view is left invalid and adds no reference.
  DeriveMemImg(&refused, &whole, 3, 0, 6, 8);
  EXPECT_EQ(CheckValidMemImg(&refused), 0);
  ReleaseMemImg(&whole);
  // The repeated release of whole does not take a second reference: view still sees 2, one each
  // for view and inner.
  ReleaseMemImg(&whole);
  EXPECT_EQ(view.Base->RefCount, 2);
  ReleaseMemImg(&view);
  ReleaseMemImg(&inner);
}

TEST(MemImg, FillClipsAndLeavesThePadding) {
  MEMIMG image = {};
  ASSERT_EQ(InitMemImg(&image, 5, 3, 0), 0);
  // Filling the whole block with 0xAB marks every byte, including the row padding, so untouched
  // cells and padding are easy to tell apart.
  std::memset(image.Base->PixelBlock, 0xAB, static_cast<size_t>(image.Base->Pitch) * 3);
  // This clips to columns 3..4 and rows 0..1 of the 5 x 3 image.
  const RECT partly = {3, -2, 9, 2};
  FillMemImgRect(&image, &partly, 0x1234);
  const RECT inverted = {4, 0, 1, 3};
  // The inverted rectangle draws nothing; cell (3, 2), below the first fill, stays 0xABAB.
  FillMemImgRect(&image, &inverted, 0x5555);
  auto pixel = [&](int x, int y) {
    uint16_t v;
    std::memcpy(&v, image.Pixels + y * image.Base->Pitch + x * 2, 2);
    return v;
  };
  EXPECT_EQ(pixel(3, 0), 0x1234);
  EXPECT_EQ(pixel(4, 1), 0x1234);
  EXPECT_EQ(pixel(2, 0), 0xABAB);
  EXPECT_EQ(pixel(3, 2), 0xABAB);
  FillMemImgRect(&image, nullptr, 0x0F0F);
  EXPECT_EQ(pixel(4, 2), 0x0F0F);
  // The full fill reaches cell (4, 2) but not byte 10 of row 2, which lies after the five 2-byte
  // pixels.
  EXPECT_EQ(image.Pixels[2 * image.Base->Pitch + 10], 0xAB);  // padding after five pixels
  ReleaseMemImg(&image);
}

TEST(MemImg, DefaultFormatIsReadAtCreation) {
  SetMemImgDefaultFormat(1);
  MEMIMG wide = {};
  ASSERT_EQ(InitMemImg(&wide, 2, 2, -1), 0);
  // Resetting the default after creation must leave wide in format 1, so the default is read only
  // when the image is made.
  SetMemImgDefaultFormat(0);
  EXPECT_EQ(wide.Base->Format, 1);
  EXPECT_EQ(wide.Base->ColorData->PixelByte, 4);
  const COLORDATA* c16 = GetMemImgColorData(0, 0, 0);
  EXPECT_EQ(c16->RedMask, 0xF800u);
  // Format 4 has no colour data, so the lookup returns null.
  EXPECT_EQ(GetMemImgColorData(4, 0, 0), nullptr);
  ReleaseMemImg(&wide);
}

}  // namespace
