/*
 * Checks how colour descriptions are built from bit masks, channel layouts and presets, and how
 * colours pass through them. `CreateColorData` is expected to derive each channel's byte size,
 * width, shift and unused bits, and to reset the whole record. `GetColorValue` packs channels into
 * a pixel value or picks the nearest palette index. `SplitColorValue` unpacks a value and scales
 * narrow channels back to 0..255.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/image/image_api.h"

namespace {

// One table row per mask set: inputs first, then the expected byte size, widths, shifts and
// unused-bit fields.
struct MaskCase {
  int bits;
  uint32_t r, g, b, a;
  int bytes;
  int rw, gw, bw, aw;
  int rs, gs, bs, as;
  uint32_t unusedMask;
  int unusedShift, unusedWidth;
};

TEST(ColorData, CreateFromMasks) {
  const MaskCase cases[] = {
      {16, 0xF800, 0x07E0, 0x001F, 0, 2, 5, 6, 5, 0, 11, 5, 0, 0, 0, 0, 0},
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 4, 8, 8, 8, 0, 16, 8, 0, 0, 0xFF000000, 24, 8},
      {16, 0x7C00, 0x03E0, 0x001F, 0x8000, 2, 5, 5, 5, 1, 10, 5, 0, 15, 0, 0, 0},
      {16, 0x0F00, 0x00F0, 0x000F, 0xF000, 2, 4, 4, 4, 4, 8, 4, 0, 12, 0, 0, 0},
      {32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 4, 10, 10, 10, 2, 0, 10, 20, 30, 0, 0, 0},
      // A mask with a gap counts only its lowest run; the gap is unused.
      {16, 0x0F0F, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0xF0F0, 4, 4},
      {24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 3, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0, 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, red " << std::hex << c.r);
    COLORDATA cd;
    // The 0x5A fill makes any field the creator fails to write show as a mismatch, palette
    // included.
    std::memset(&cd, 0x5A, sizeof(cd));
    ASSERT_EQ(CreateColorData(&cd, c.bits, c.r, c.g, c.b, c.a), 0);
    // Mask-built descriptions always get format 0.
    EXPECT_EQ(cd.Format, 0);
    EXPECT_EQ(cd.PixelByte, c.bytes);
    EXPECT_EQ(cd.ColorBitDepth, c.bits);
    EXPECT_EQ(cd.RedWidth, c.rw);
    EXPECT_EQ(cd.GreenWidth, c.gw);
    EXPECT_EQ(cd.BlueWidth, c.bw);
    EXPECT_EQ(cd.AlphaWidth, c.aw);
    EXPECT_EQ(cd.RedShift, c.rs);
    EXPECT_EQ(cd.GreenShift, c.gs);
    EXPECT_EQ(cd.BlueShift, c.bs);
    EXPECT_EQ(cd.AlphaShift, c.as);
    EXPECT_EQ(cd.UnusedMask, c.unusedMask);
    EXPECT_EQ(cd.UnusedShift, c.unusedShift);
    EXPECT_EQ(cd.UnusedWidth, c.unusedWidth);
    EXPECT_EQ(cd.Palette[17].Red, 0);  // the palette is zeroed too
  }
}

TEST(ColorData, ChannelFormatsIgnoreMasks) {
  COLORDATA cd;
  // The extra arguments describe 4 channels of 16 bits; the masks are then ignored and the pixel
  // is 8 bytes.
  CreateColorData(&cd, 32, 0xFF, 0xFF00, 0xFF0000, 0, 4, 16, 0);
  EXPECT_EQ(cd.PixelByte, 8);
  EXPECT_EQ(cd.ColorBitDepth, 0);
  EXPECT_EQ(cd.ChannelCount, 4);
  EXPECT_EQ(cd.ChannelBits, 16);
  EXPECT_EQ(cd.RedMask, 0u);
  EXPECT_EQ(cd.RedWidth, 0);
  CreateColorData(&cd, 0, 0, 0, 0, 0, 4, 32, 1);
  // Four 32-bit float channels give 16 bytes.
  EXPECT_EQ(cd.PixelByte, 16);
  EXPECT_EQ(cd.FloatFlag, 1);
}

TEST(ColorData, PresetsAndUnusedMask) {
  COLORDATA cd{};
  CreateXRGB8ColorData(&cd);
  EXPECT_EQ(cd.PixelByte, 4);
  // XRGB marks its top byte unused, at shift 24.
  EXPECT_EQ(cd.UnusedMask, 0xFF000000u);
  EXPECT_EQ(cd.UnusedShift, 24);
  EXPECT_EQ(cd.AlphaWidth, 0);
  CreateARGB8ColorData(&cd);
  EXPECT_EQ(cd.AlphaMask, 0xFF000000u);
  EXPECT_EQ(cd.AlphaShift, 24);
  EXPECT_EQ(cd.UnusedMask, 0u);
  CreateRGB8ColorData(&cd);
  EXPECT_EQ(cd.PixelByte, 3);
  EXPECT_EQ(cd.ColorBitDepth, 24);
  EXPECT_EQ(cd.UnusedMask, 0u);

  // The palette preset leaves the palette as it was; the grey one fills it.
  cd.Palette[9] = COLORPALETTE{1, 2, 3, 4};
  CreatePaletteColorData(&cd);
  EXPECT_EQ(cd.PixelByte, 1);
  EXPECT_EQ(cd.UnusedMask, 0xFF000000u);
  // `COLORPALETTE` is initialised blue, green, red, alpha, so {1, 2, 3, 4} has red 3, and the
  // palette preset kept it.
  EXPECT_EQ(cd.Palette[9].Red, 3);
  CreateGrayPaletteColorData(&cd);
  EXPECT_EQ(cd.Palette[9].Red, 9);
  EXPECT_EQ(cd.Palette[200].Blue, 200);
  EXPECT_EQ(cd.Palette[200].Alpha, 0);

  // SetColorDataUnusedMask after filling masks by hand.
  COLORDATA manual{};
  manual.ColorBitDepth = 32;
  manual.RedMask = 0xFF0000;
  manual.GreenMask = 0xFF00;
  manual.BlueMask = 0xFF;
  manual.RedWidth = manual.GreenWidth = manual.BlueWidth = 8;
  SetColorDataUnusedMask(&manual);
  // At 32 bits with 24 mask bits in use, the top byte is what remains unused.
  EXPECT_EQ(manual.UnusedMask, 0xFF000000u);
  manual.ColorBitDepth = 24;
  SetColorDataUnusedMask(&manual);
  // At 24 bits the three masks fill every bit.
  EXPECT_EQ(manual.UnusedMask, 0u);
}

TEST(ColorData, GetColorValue) {
  COLORDATA xrgb, argb, rgb565;
  CreateXRGB8ColorData(&xrgb);
  CreateARGB8ColorData(&argb);
  CreateColorData(&rgb565, 16, 0xF800, 0x07E0, 0x001F, 0);
  // The unused XRGB byte is filled with ones; ARGB puts alpha 4 in its place.
  EXPECT_EQ(GetColorValue(&xrgb, 1, 2, 3, 4), 0xFF010203u);
  EXPECT_EQ(GetColorValue(&argb, 1, 2, 3, 4), 0x04010203u);
  EXPECT_EQ(GetColorValue(&rgb565, 255, 255, 255, 0), 0xFFFFu);
  // The low bits are dropped before packing: 7 >> 3 and 3 >> 2 are both 0.
  EXPECT_EQ(GetColorValue(&rgb565, 7, 3, 7, 0), 0u);
  // Only the low 8 bits of each channel count.
  EXPECT_EQ(GetColorValue(&argb, 0x101, 0x102, 0x103, 0x180), 0x80010203u);

  COLORDATA wide;
  CreateColorData(&wide, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000);
  // Channels wider than 8 bits receive 0; the 2-bit alpha keeps its top bits.
  EXPECT_EQ(GetColorValue(&wide, 255, 255, 255, 255), 0xC0000000u);

  COLORDATA grey;
  CreateGrayPaletteColorData(&grey);
  // Grey entry 20 is closest to (10, 20, 30).
  EXPECT_EQ(GetColorValue(&grey, 10, 20, 30, 0), 20u);

  // Equal distances: the lowest index wins; alpha takes no part.
  COLORDATA pal{};
  CreatePaletteColorData(&pal);
  for (auto& e : pal.Palette) e = COLORPALETTE{255, 255, 255, 0};
  pal.Palette[3] = COLORPALETTE{0, 0, 10, 0};
  pal.Palette[9] = COLORPALETTE{0, 0, 30, 99};
  // Red 20 is 10 away from both entries 3 and 9, so the lower index, 3, wins. Entry 9's alpha of
  // 99 does not help it.
  EXPECT_EQ(GetColorValue(&pal, 20, 0, 0, 99), 3u);
  // Red 21 is nearer to 30, so entry 9 wins.
  EXPECT_EQ(GetColorValue(&pal, 21, 0, 0, 0), 9u);
}

TEST(ColorData, SplitColorValue) {
  COLORDATA rgb565, xrgb, argb, rgba4444, argb1555;
  CreateColorData(&rgb565, 16, 0xF800, 0x07E0, 0x001F, 0);
  CreateXRGB8ColorData(&xrgb);
  CreateARGB8ColorData(&argb);
  CreateColorData(&rgba4444, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  CreateColorData(&argb1555, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);

  int r = -1, g = -1, b = -1, a = -1;
  SplitColorValue(&rgb565, 0xFFFF, &r, &g, &b, &a);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
  // With no alpha mask, 5-6-5 writes alpha 0, unlike the XRGB case below, which leaves it
  // untouched.
  EXPECT_EQ(a, 0);

  a = 77;
  SplitColorValue(&xrgb, 0x12345678, &r, &g, &b, &a);
  EXPECT_EQ(r, 0x34);
  EXPECT_EQ(g, 0x56);
  EXPECT_EQ(b, 0x78);
  EXPECT_EQ(a, 77);  // no alpha channel: left unwritten

  SplitColorValue(&argb, 0x80112233, &r, &g, &b, &a);
  EXPECT_EQ(a, 0x80);
  EXPECT_EQ(r, 0x11);

  SplitColorValue(&rgba4444, 0x8F31, &r, &g, &b, &a);
  // Four-bit channels scale by 255/15 = 17 per step: 8 gives 136, F gives 255, 3 gives 51, 1 gives
  // 17.
  EXPECT_EQ(a, 8 * 255 / 15);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 3 * 17);
  EXPECT_EQ(b, 17);

  // Null green and blue pointers are accepted; red 16 of 31 scales to 131, and the single alpha
  // bit gives 255.
  SplitColorValue(&argb1555, 0x8000 | (16 << 10), &r, nullptr, nullptr, &a);
  EXPECT_EQ(r, 16 * 255 / 31);
  EXPECT_EQ(a, 255);
}

}  // namespace
