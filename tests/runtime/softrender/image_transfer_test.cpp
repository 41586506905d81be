// Decoded pictures into software images: the run table and premultiplied
// copy a whole transfer builds, the palette, and the rectangles refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using blitfixture::ReadCell;
using Bytes = std::vector<uint8_t>;

// A picture in the software image's own layout holding `cells`, row-major.
struct Picture {
  // base describes the picture; its ColorData comes from GetMemImgColorData, so the layout matches
  // a software image of the same format, alpha and palette flags.
  BASEIMAGE base{};
  std::vector<uint8_t> pixels;
  Picture(int format, int alpha, int palette, int width, int height, const std::vector<uint32_t>& cells) {
    base.ColorData = *GetMemImgColorData(format, alpha, palette);
    const int bytes = base.ColorData.PixelByte;
    base.Width = width;
    base.Height = height;
    // Rows are packed with no padding. With 4-byte pixels, a 65-wide row has a pitch of 260.
    base.Pitch = width * bytes;
    pixels.resize(static_cast<size_t>(base.Pitch) * height);
    // Only the first PixelByte bytes of each uint32_t cell are copied, so narrower formats take
    // just the leading bytes of each value.
    for (size_t i = 0; i < cells.size(); ++i) std::memcpy(&pixels[i * bytes], &cells[i], static_cast<size_t>(bytes));
    // Pixels points into this object's own vector, so a copy of a Picture would still point at the
    // original's buffer.
    base.Pixels = pixels.data();
  }
};

// Skips `row` rows by walking past each 0xC0 that ends a row. It then collects the next row's
// bytes, ending with its 0xC0. The table must hold a terminator for every row up to the one asked
// for.
Bytes RunRow(const MEMIMG& image, size_t row) {
  const uint8_t* p = image.Base->RunTable;
  for (size_t r = 0; r < row; ++r) {
    while (*p != 0xC0) ++p;
    ++p;
  }
  Bytes out;
  do {
    out.push_back(*p);
  } while (*p++ != 0xC0);
  return out;
}

// Each case creates the image with the aids flag set and transfers the whole row. It expects the
// run table to be valid and row 0 to match byte for byte.
TEST(ImageTransfer, WholeTransferBuildsTheRunTable) {
  struct Case {
    const char* what;
    int format, alpha;
    uint32_t trans;
    std::vector<uint32_t> cells;
    Bytes runs;
  };
  // All 130 pixels equal the transparent key given to CreateMemImg, so the whole row is one
  // transparent stretch.
  std::vector<uint32_t> clear(130, 0x00FF00FF);
  std::vector<uint32_t> mostly(65, 0x00123456);
  mostly[64] = 0x00FF00FF;
  const Case cases[] = {
      {"130 transparent pixels", 1, 0, 0x00FF00FF, clear, {0x3F, 0x3F, 0x01, 0xC0}},
      {"64 opaque then one transparent", 1, 0, 0x00FF00FF, mostly, {0x7F, 0x00, 0xC0}},
      {"alphas 0 0 255 128 1 255", 1, 1, 0,
       {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80123456, 0x01000000, 0xFF000001},
       {0x01, 0x40, 0x81, 0x40, 0xC0}},
      {"the key colour with another byte 3 is opaque", 1, 0, 0x00FF00FF, {0x01FF00FF, 0x00FF00FF}, {0x40, 0x00, 0xC0}},
      {"16-bit alpha in byte 2", 0, 1, 0, {0x0000FFFF, 0x00FF0000, 0x007F0000}, {0x00, 0x40, 0x80, 0xC0}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.cells.size());
    OwnedImage image;
    ASSERT_EQ(0, CreateMemImg(&image.image, width, 1, -1, c.trans, c.format, 0, c.alpha, 1, nullptr));
    Picture picture(c.format, c.alpha, 0, width, 1, c.cells);
    ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, 0, 0, width, 1, 0, 0, 0));
    EXPECT_EQ(1, image.image.Base->RunTableValid) << c.what;
    EXPECT_EQ(c.runs, RunRow(image.image, 0)) << c.what;
  }
}

TEST(ImageTransfer, RunPathStepsOverTransparentRuns) {
  // 64 opaque pixels and a transparent one: the run path draws the 64.
  std::vector<uint32_t> cells(65, 0x00123456);
  cells[64] = 0x00FF00FF;
  OwnedImage src;
  ASSERT_EQ(0, CreateMemImg(&src.image, 65, 1, -1, 0x00FF00FF, 1, 0, 0, 1, nullptr));
  Picture picture(1, 0, 0, 65, 1, cells);
  ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &src.image, 0, 0, 65, 1, 0, 0, 0));
  OwnedImage dst;
  ASSERT_EQ(0, CreateMemImg(&dst.image, 70, 1, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&dst.image, nullptr, 7);
  // Plain TEST has no fixture, so the tables, blend mode, brightness and draw area are set here
  // before drawing.
  InitMemImgTables();
  SetMemImgBlendMode(0, 255);
  SetMemImgDrawBright(0xFFFFFF);
  const int32_t area[4] = {0, 0, 70, 1};
  SetMemImgDrawArea(area);
  // Drawn at x = 2 with transparency 1: cells 2..65 take the 64 opaque pixels. Cell 66 keeps the
  // fill because source pixel 64 is the key colour, and cell 1 is left of the draw.
  DrawMemImg(&dst.image, &src.image, 2, 0, 1, nullptr);
  EXPECT_EQ(7u, ReadCell(dst.image, 1, 0));
  EXPECT_EQ(0x00123456u, ReadCell(dst.image, 2, 0));
  EXPECT_EQ(0x00123456u, ReadCell(dst.image, 65, 0));
  EXPECT_EQ(7u, ReadCell(dst.image, 66, 0));
}

TEST(ImageTransfer, PartialTransferInvalidatesTheAids) {
  OwnedImage image;
  ASSERT_EQ(0, CreateMemImg(&image.image, 4, 2, -1, 0, 1, 0, 1, 1, nullptr));
  Picture picture(1, 1, 0, 4, 2, std::vector<uint32_t>(8, 0x80FF8040));
  ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, 0, 0, 4, 2, 0, 0, 0));
  EXPECT_EQ(1, image.image.Base->PremulValid);
  EXPECT_EQ(1, image.image.Base->RunTableValid);
  // Premultiplied: each colour byte (c x a) >> 8, the alpha kept.
  uint32_t premul = 0;
  std::memcpy(&premul, image.image.PremulPixels + 4, 4);
  // Worked example: 0xFF x 0x80 >> 8 = 0x7F, 0x80 x 0x80 >> 8 = 0x40 and 0x40 x 0x80 >> 8 = 0x20,
  // with the alpha 0x80 kept.
  EXPECT_EQ(0x807F4020u, premul);
  // A 2 x 2 transfer placed at destination column 1 covers only part of the 4 x 2 image, so both
  // aids are marked invalid rather than rebuilt.
  ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, 0, 0, 2, 2, 1, 0, 0));
  EXPECT_EQ(0, image.image.Base->PremulValid);
  EXPECT_EQ(0, image.image.Base->RunTableValid);
}

TEST(ImageTransfer, SixteenBitPremultipliedKeepsEachFieldInItsBits) {
  OwnedImage image;
  ASSERT_EQ(0, CreateMemImg(&image.image, 1, 1, -1, 0, 0, 0, 1, 1, nullptr));
  Picture picture(0, 1, 0, 1, 1, {0x0080FFFF});
  ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, 0, 0, 1, 1, 0, 0, 0));
  uint32_t premul = 0;
  std::memcpy(&premul, image.image.PremulPixels, 4);
  // 31 x 128 >> 8 = 15 in red and blue, 63 x 128 >> 8 = 31 in green.
  EXPECT_EQ((0x80u << 16) | (15u << 11) | (31u << 5) | 15u, premul);
}

TEST(ImageTransfer, PaletteEntriesAndCount) {
  for (int format : {0, 1}) {
    OwnedImage image;
    ASSERT_EQ(0, CreateMemImg(&image.image, 3, 1, -1, 65535, format, 1, 0, 0, nullptr));
    // Index 9 is the highest used, and the expected count is 10.
    Picture picture(format, 0, 1, 3, 1, {2, 9, 4});
    // With a 32-bit palette, the 0x55 byte ends up cleared. With a 16-bit palette, only the top
    // bits survive: 0xC9 becomes 0xC8 in red, 0x86 becomes 0x84 in green, and 0x47 >> 3 = 8 in
    // blue.
    picture.base.ColorData.Palette[9] = COLORPALETTE{0x47, 0x86, 0xC9, 0x55};
    ASSERT_EQ(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, 0, 0, 3, 1, 0, 0, 0));
    EXPECT_EQ(10, image.image.Base->PaletteCount);
    uint32_t entry = 0;
    std::memcpy(&entry, image.image.Base->Palette + 9 * (format == 1 ? 4 : 2), format == 1 ? 4 : 2);
    // 32-bit entries have byte 3 cleared; 16-bit ones are truncated to 5-6-5.
    EXPECT_EQ(format == 1 ? 0x00C98647u : ((0xC8u << 8) | (0x84u << 3) | (0x47u >> 3)), entry);
    // PaletteCopy must mirror Palette over all 256 entries: 1024 bytes at 4 per entry, 512 at 2.
    EXPECT_EQ(0, std::memcmp(image.image.Base->Palette, image.image.Base->PaletteCopy, format == 1 ? 1024 : 512));
    // With an alpha picture the count stays.
    Picture alpha(1, 0, 0, 3, 1, {0, 0, 0});
    Picture more(format, 0, 1, 3, 1, {200, 1, 1});
    // Index 200 would otherwise raise the count.
    ASSERT_EQ(0, BltBaseImageToMemImg(&more.base, &alpha.base, &image.image, 0, 0, 3, 1, 0, 0, 0));
    EXPECT_EQ(10, image.image.Base->PaletteCount);
  }
}

TEST(ImageTransfer, RectanglesOutsideEitherPictureAreRefused) {
  OwnedImage image;
  ASSERT_EQ(0, CreateMemImg(&image.image, 4, 4, -1, 0, 1, 0, 0, 1, nullptr));
  FillMemImgRect(&image.image, nullptr, 5);
  Picture picture(1, 0, 0, 4, 4, std::vector<uint32_t>(16, 9));
  // Each row is source x, source y, width, height, destination x, destination y. The cases are:
  // source x below zero, source x + width past 4, destination x + width past 4, height past 4, and
  // zero width.
  const int bad[][6] = {{-1, 0, 2, 2, 0, 0}, {3, 0, 2, 2, 0, 0}, {0, 0, 2, 2, 3, 0}, {0, 0, 2, 5, 0, 0},
                        {0, 0, 0, 2, 0, 0}};
  for (const auto& r : bad) {
    EXPECT_GT(0, BltBaseImageToMemImg(&picture.base, nullptr, &image.image, r[0], r[1], r[2], r[3], r[4], r[5], 0));
  }
  Picture small(1, 0, 0, 2, 2, std::vector<uint32_t>(4, 9));
  // An alpha picture smaller than the 4 x 4 rectangle is refused too.
  EXPECT_GT(0, BltBaseImageToMemImg(&picture.base, &small.base, &image.image, 0, 0, 4, 4, 0, 0, 0));
  // The fill value 5 survives every refused transfer, so nothing was written.
  EXPECT_EQ(5u, ReadCell(image.image, 0, 0));
}

}  // namespace
