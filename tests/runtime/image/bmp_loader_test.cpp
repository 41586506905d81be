#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/gdi/dib.h"
#include "runtime/image/image_loader.h"
#include "tests/runtime/image/loader_test_util.h"
#include "tests/support/picture_fixtures.h"

namespace {

using namespace fixtures;

TEST(BmpLoader, TrueColourRowsAndOrientation) {
  // 3 x 2, 24-bit, rows padded to 12 bytes; stored bottom row first.
  Bytes rows = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0};
  Loaded up;
  RunLoader(LoadBmpImage, MakeBmp(3, 2, 24, BI_RGB, {}, rows), &up);
  ASSERT_EQ(up.result, 0);
  EXPECT_EQ(up.image.Pitch, 12);
  EXPECT_EQ(up.image.ColorData.PixelByte, 3);
  EXPECT_EQ(up.image.ColorData.RedMask, 0x00FF0000u);
  EXPECT_EQ(up.Row(0)[0], 4);
  EXPECT_EQ(up.Row(1)[8], 3);

  Loaded down;
  RunLoader(LoadBmpImage, MakeBmp(3, -2, 24, BI_RGB, {}, rows), &down);
  ASSERT_EQ(down.result, 0);
  EXPECT_EQ(down.image.Height, 2);
  EXPECT_EQ(down.Row(0)[0], 1);
  EXPECT_EQ(down.Row(1)[0], 4);

  // 32-bit keeps its fourth bytes as alpha, or, with the option, becomes
  // XRGB8 when every fourth byte is 0.
  Bytes masks;
  Put32(masks, 0x00FF0000);
  Put32(masks, 0x0000FF00);
  Put32(masks, 0x000000FF);
  Loaded alpha;
  RunLoader(LoadBmpImage, MakeBmp(1, 1, 32, BI_RGB, masks, {10, 20, 30, 40}), &alpha);
  ASSERT_EQ(alpha.result, 0);
  EXPECT_EQ(alpha.image.ColorData.AlphaMask, 0xFF000000u);
  EXPECT_EQ(alpha.Row(0)[3], 40);
  SetBmpZeroAlphaAsXrgb(1);
  Loaded opaque, kept;
  RunLoader(LoadBmpImage, MakeBmp(1, 1, 32, BI_RGB, masks, {10, 20, 30, 0}), &opaque);
  RunLoader(LoadBmpImage, MakeBmp(1, 1, 32, BI_RGB, masks, {10, 20, 30, 1}), &kept);
  SetBmpZeroAlphaAsXrgb(0);
  EXPECT_EQ(opaque.image.ColorData.AlphaMask, 0u);
  EXPECT_EQ(opaque.image.ColorData.UnusedMask, 0xFF000000u);
  EXPECT_EQ(kept.image.ColorData.AlphaMask, 0xFF000000u);
}

TEST(BmpLoader, PaletteImages) {
  // 8-bit, bottom-up, 2 x 2: pitch 4, palette fourth bytes cleared.
  Loaded eight;
  RunLoader(LoadBmpImage, MakeBmp(2, 2, 8, BI_RGB, Palette(256), {1, 2, 0, 0, 3, 255, 0, 0}), &eight);
  ASSERT_EQ(eight.result, 0);
  EXPECT_EQ(eight.image.ColorData.PixelByte, 1);
  EXPECT_EQ(eight.image.Pitch, 4);
  EXPECT_EQ(eight.Row(0)[1], 255);
  EXPECT_EQ(eight.Row(1)[0], 1);
  EXPECT_EQ(eight.image.ColorData.Palette[3].Red, 9);
  EXPECT_EQ(eight.image.ColorData.Palette[3].Alpha, 0);

  // 4-bit, 3 x 1: one index per pixel, high nibble first.
  Loaded four;
  RunLoader(LoadBmpImage, MakeBmp(3, 1, 4, BI_RGB, Palette(16), {0x12, 0x30, 0, 0}), &four);
  ASSERT_EQ(four.result, 0);
  EXPECT_EQ(four.image.Pitch, 4);
  EXPECT_EQ(four.Row(0)[0], 1);
  EXPECT_EQ(four.Row(0)[1], 2);
  EXPECT_EQ(four.Row(0)[2], 3);
  EXPECT_EQ(four.image.ColorData.Palette[15].Green, 30);
  EXPECT_EQ(four.image.ColorData.Palette[16].Green, 0);  // beyond the 16 read
}

// The later header versions (108 and 124 bytes) put the palette after
// their own length; every palette path reads it from there.
TEST(BmpLoader, PaletteAfterALongerInfoHeader) {
  for (uint32_t infoSize : {108u, 124u}) {
    Loaded eight;
    RunLoader(LoadBmpImage, MakeBmp(2, 1, 8, BI_RGB, Palette(256), {3, 200, 0, 0}, infoSize), &eight);
    ASSERT_EQ(eight.result, 0) << infoSize;
    EXPECT_EQ(eight.image.ColorData.Palette[3].Red, 9) << infoSize;
    EXPECT_EQ(eight.image.ColorData.Palette[200].Green, 144) << infoSize;

    Loaded four;
    RunLoader(LoadBmpImage, MakeBmp(2, 1, 4, BI_RGB, Palette(16), {0x1F, 0, 0, 0}, infoSize), &four);
    ASSERT_EQ(four.result, 0) << infoSize;
    EXPECT_EQ(four.image.ColorData.Palette[15].Red, 45) << infoSize;

    Loaded rle;
    RunLoader(LoadBmpImage, MakeBmp(2, 1, 8, BI_RLE8, Palette(256), {2, 7, 0, 1}, infoSize), &rle);
    ASSERT_EQ(rle.result, 0) << infoSize;
    EXPECT_EQ(rle.image.ColorData.Palette[7].Blue, 7) << infoSize;

    // Through GDI: 1 bit, a white pixel then a blue one.
    Loaded one;
    RunLoader(LoadBmpImage, MakeBmp(2, 1, 1, BI_RGB, {255, 0, 0, 0, 255, 255, 255, 0}, {0x80, 0, 0, 0}, infoSize),
              &one);
    ASSERT_EQ(one.result, 0) << infoSize;
    EXPECT_EQ(Bytes(one.Row(0), one.Row(0) + 6), (Bytes{255, 255, 255, 255, 0, 0})) << infoSize;
  }
  // A header that claims to run past the end of the file is refused.
  Loaded cut;
  Bytes file = MakeBmp(2, 1, 8, BI_RGB, {}, {}, 200);
  file.resize(14 + 60);
  RunLoader(LoadBmpImage, file, &cut);
  EXPECT_EQ(cut.result, -1);
}

TEST(BmpLoader, RunLengthCoding) {
  // RLE8, 5 x 4, bottom-up: a run, an absolute run with its pad byte, a
  // move, and the end code before the last rows.
  Bytes codes = {3, 7,                  // row 0: 7 7 7
                 0, 3, 1, 2, 4, 0,      // then 1 2 4 (padded)
                 0, 0,                  // end of line
                 0, 2, 2, 1,            // move 2 right, 1 row on: row 2, x 2
                 2, 9,                  // 9 9 at x 2, 3
                 9, 5,                  // a run past the row end is cut
                 0, 1};                 // end of picture: row 3 stays 0
  Loaded rle8;
  RunLoader(LoadBmpImage, MakeBmp(5, 4, 8, BI_RLE8, Palette(256), codes), &rle8);
  ASSERT_EQ(rle8.result, 0);
  EXPECT_EQ(rle8.image.Pitch, 8);
  const uint8_t* bottom = rle8.Row(3);
  EXPECT_EQ(Bytes(bottom, bottom + 5), (Bytes{7, 7, 7, 1, 2}));
  EXPECT_EQ(Bytes(rle8.Row(2), rle8.Row(2) + 5), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(rle8.Row(1), rle8.Row(1) + 5), (Bytes{0, 0, 9, 9, 5}));
  EXPECT_EQ(Bytes(rle8.Row(0), rle8.Row(0) + 5), (Bytes{0, 0, 0, 0, 0}));

  // RLE4: a run of 5 pixels with value 0x12 gives 1 2 1 2 1; an absolute
  // run of 3 takes nibbles 3 4 5 from two bytes, then one pad byte.
  Loaded rle4;
  RunLoader(LoadBmpImage, MakeBmp(8, -1, 4, BI_RLE4, Palette(16), {5, 0x12, 0, 3, 0x34, 0x56, 0, 1}), &rle4);
  ASSERT_EQ(rle4.result, 0);
  EXPECT_EQ(Bytes(rle4.Row(0), rle4.Row(0) + 8), (Bytes{1, 2, 1, 2, 1, 3, 4, 5}));

  // Codes that run out early, or moves beyond the last row, just stop.
  Loaded cut;
  RunLoader(LoadBmpImage, MakeBmp(4, 2, 8, BI_RLE8, Palette(256), {2, 5, 0, 2, 0, 200, 1, 1, 0, 9, 1}), &cut);
  ASSERT_EQ(cut.result, 0);
  EXPECT_EQ(cut.Row(1)[1], 5);
}

TEST(BmpLoader, OtherLayoutsGoThroughGdi) {
  // 1-bit, 2 x 2: palette black and white; rows bottom-up.
  Bytes mono = {0, 0, 0, 0, 255, 255, 255, 0};
  Loaded one;
  RunLoader(LoadBmpImage, MakeBmp(2, 2, 1, BI_RGB, mono, {0x40, 0, 0, 0, 0x80, 0, 0, 0}), &one);
  ASSERT_EQ(one.result, 0);
  EXPECT_EQ(one.image.ColorData.PixelByte, 3);
  EXPECT_EQ(one.image.Pitch, 8);
  EXPECT_EQ(Bytes(one.Row(0), one.Row(0) + 6), (Bytes{255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(Bytes(one.Row(1), one.Row(1) + 6), (Bytes{0, 0, 0, 255, 255, 255}));

  // 16-bit 5-6-5 bit fields.
  Bytes masks;
  Put32(masks, 0xF800);
  Put32(masks, 0x07E0);
  Put32(masks, 0x001F);
  Loaded sixteen;
  RunLoader(LoadBmpImage, MakeBmp(1, 1, 16, BI_BITFIELDS, masks, {0x00, 0xF8, 0, 0}), &sixteen);
  ASSERT_EQ(sixteen.result, 0);
  EXPECT_EQ(sixteen.Row(0)[2], 255);
  EXPECT_EQ(sixteen.Row(0)[0], 0);
}

TEST(BmpLoader, MalformedInput) {
  Bytes good = MakeBmp(2, 2, 24, BI_RGB, {}, Bytes(16, 1));
  Bytes badMagic = good;
  badMagic[1] = 'A';
  Bytes offsetPastEnd = good;
  Set32(offsetPastEnd, 10, 1000);
  Bytes hugeOffset = good;
  Set32(hugeOffset, 10, 0xFFFFFFF0);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"BA magic", badMagic},
      {"empty", {}},
      {"file header only", Bytes(good.begin(), good.begin() + 14)},
      {"info header cut", Bytes(good.begin(), good.begin() + 40)},
      {"palette cut", Bytes(MakeBmp(2, 2, 8, BI_RGB, Palette(10), {}))},
      {"rows missing", Bytes(good.begin(), good.end() - 1)},
      {"pixel offset past the end", offsetPastEnd},
      {"pixel offset far past the end", hugeOffset},
      {"width 0", MakeBmp(0, 2, 24, BI_RGB, {}, Bytes(16, 1))},
      {"negative width", MakeBmp(-2, 2, 24, BI_RGB, {}, Bytes(16, 1))},
      {"height 0", MakeBmp(2, 0, 24, BI_RGB, {}, Bytes(16, 1))},
      {"most negative height", MakeBmp(2, INT_MIN, 24, BI_RGB, {}, Bytes(16, 1))},
      {"too wide", MakeBmp(kMaxImageSide + 1, 1, 24, BI_RGB, {}, Bytes(16, 1))},
      {"too large", MakeBmp(kMaxImageSide, kMaxImageSide, 32, BI_RGB, Bytes(12, 0), Bytes(16, 1))},
      {"RLE8 of 24 bits", MakeBmp(2, 2, 24, BI_RLE8, {}, {0, 1})},
      {"RLE4 of 8 bits", MakeBmp(2, 2, 8, BI_RLE4, Palette(256), {0, 1})},
      {"JPEG inside", MakeBmp(2, 2, 24, 4, {}, Bytes(16, 1))},
      {"bits 0", MakeBmp(2, 2, 0, BI_RGB, {}, Bytes(16, 1))},
      {"bits 7", MakeBmp(2, 2, 7, BI_RGB, Palette(128), Bytes(16, 1))},
      {"1-bit rows missing", MakeBmp(40, 4, 1, BI_RGB, Palette(2), Bytes(15, 1))},
      {"4-bit rows missing", MakeBmp(9, 3, 4, BI_RGB, Palette(16), Bytes(15, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    RunLoader(LoadBmpImage, c.bytes, &l);
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.image.Pixels, nullptr);
  }
}

TEST(ConvertBmpToBaseImage, DescribedDirectlyOrDrawn) {
  struct Info {
    BITMAPINFOHEADER header;
    uint32_t masks[3];
  } info{};
  info.header.biSize = 40;
  info.header.biWidth = 3;
  info.header.biHeight = -2;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  info.header.biCompression = BI_RGB;
  uint32_t bits[6] = {0x11223344, 0, 0, 0, 0, 0x55667788};
  BASEIMAGE image{};
  const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
  EXPECT_EQ(ConvertBmpToBaseImage(bmi, bits, &image, 0), -1);

  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0x00FF0000;
  info.masks[1] = 0x0000FF00;
  info.masks[2] = 0x000000FF;
  ASSERT_EQ(ConvertBmpToBaseImage(bmi, bits, &image, 0), 0);
  EXPECT_EQ(image.Pixels, static_cast<void*>(bits));  // shared, not owned
  EXPECT_EQ(image.ColorData.ColorBitDepth, 32);
  EXPECT_EQ(image.ColorData.UnusedMask, 0xFF000000u);
  EXPECT_EQ(image.ColorData.AlphaWidth, 0);
  EXPECT_EQ(image.ColorData.RedShift, 16);
  EXPECT_EQ(image.Pitch, 12);
  EXPECT_EQ(image.Height, 2);

  ASSERT_EQ(ConvertBmpToBaseImage(bmi, bits, &image, 1), 1);
  EXPECT_NE(image.Pixels, static_cast<void*>(bits));
  EXPECT_EQ(static_cast<uint32_t*>(image.Pixels)[5], 0x55667788u);
  ReleaseBaseImage(&image);

  info.header.biBitCount = 16;
  info.header.biCompression = BI_RGB;
  ASSERT_EQ(ConvertBmpToBaseImage(bmi, bits, &image, 0), 0);
  EXPECT_EQ(image.ColorData.RedMask, 0x7C00u);
  EXPECT_EQ(image.ColorData.UnusedMask, 0x8000u);
  EXPECT_EQ(image.Pitch, 8);

  // Bottom-up: drawn through GDI into a new 24-bit block.
  info.header.biBitCount = 32;
  info.header.biHeight = 2;
  ASSERT_EQ(ConvertBmpToBaseImage(bmi, bits, &image, 0), 1);
  EXPECT_EQ(image.ColorData.PixelByte, 3);
  EXPECT_EQ(image.Pitch, 12);
  const uint8_t* top = static_cast<const uint8_t*>(image.Pixels);
  EXPECT_EQ(top[6], 0x88);  // the last stored row comes first
  EXPECT_EQ(top[8], 0x66);
  ReleaseBaseImage(&image);
}

}  // namespace
