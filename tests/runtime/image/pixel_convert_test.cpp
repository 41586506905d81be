#include <gtest/gtest.h>

#include <random>

#include "runtime/image/image_api.h"
#include "tests/runtime/image/image_test_util.h"

namespace {

struct Options {
  int reverse = 0;
  int transToAlpha = 0;
  uint32_t trans = 0;
  int dither = 0;
  int alphaOnly = 0;
  int alphaFromRed = 0;
  int skip = 0;
  int paletteConvert = 0;
  const COLORDATA* alphaFormat = nullptr;
  std::vector<uint32_t> alpha;
  uint32_t destFill = 0xA5A5A5A5;
};

struct RowResult {
  int result;
  std::vector<uint32_t> pixels;
};

// Converts one row of pixels, written one pixel into a destination row with a
// guard pixel on each side.
RowResult ConvertRow(const COLORDATA& dest, const COLORDATA& src, const std::vector<uint32_t>& pixels,
                     const Options& o = Options()) {
  int n = static_cast<int>(pixels.size());
  std::vector<uint8_t> srcRow = PackRow(pixels, src.PixelByte);
  std::vector<uint8_t> destRow = PackRow(std::vector<uint32_t>(n + 2, o.destFill), dest.PixelByte);
  std::vector<uint8_t> alphaRow;
  if (o.alphaFormat) alphaRow = PackRow(o.alpha, o.alphaFormat->PixelByte);
  RECT rect{0, 0, n, 1};
  int result = ConvertPixelFormatBlt(destRow.data(), static_cast<int>(destRow.size()), &dest, srcRow.data(),
                                     static_cast<int>(srcRow.size()), &src, o.alphaFormat ? alphaRow.data() : nullptr,
                                     static_cast<int>(alphaRow.size()), o.alphaFormat, 1, 0, &rect, o.reverse,
                                     o.transToAlpha, o.trans, o.dither, o.alphaOnly, o.alphaFromRed, o.skip,
                                     o.paletteConvert);
  std::vector<uint32_t> all = UnpackRow(destRow, dest.PixelByte);
  uint32_t guard = o.destFill & (dest.PixelByte == 4 ? 0xFFFFFFFFu : ((1u << (8 * dest.PixelByte)) - 1));
  EXPECT_EQ(all.front(), guard) << "wrote left of the rectangle";
  EXPECT_EQ(all.back(), guard) << "wrote right of the rectangle";
  return RowResult{result, std::vector<uint32_t>(all.begin() + 1, all.end() - 1)};
}

using Row = std::vector<uint32_t>;

TEST(ConvertPixelFormatBlt, EmptyRectangleWritesNothing) {
  COLORDATA argb = FmtArgb8();
  uint32_t src = 0x11223344, dest = 0xA5A5A5A5;
  RECT empty{3, 0, 3, 1};
  EXPECT_EQ(ConvertPixelFormatBlt(&dest, 4, &argb, &src, 4, &argb, nullptr, 0, nullptr, 0, 0, &empty, 0, 0, 0, 0, 0, 0,
                                  0, 0),
            -1);
  RECT flat{0, 2, 1, 2};
  EXPECT_EQ(ConvertPixelFormatBlt(&dest, 4, &argb, &src, 4, &argb, nullptr, 0, nullptr, 0, 0, &flat, 0, 0, 0, 0, 0, 0,
                                  0, 0),
            -1);
  EXPECT_EQ(dest, 0xA5A5A5A5u);
}

TEST(ConvertPixelFormatBlt, PaletteImages) {
  COLORDATA grey = FmtGrey();
  // Identical palettes: indices are copied and the highest is returned.
  Options o;
  o.paletteConvert = 1;
  RowResult r = ConvertRow(grey, grey, {3, 7, 5}, o);
  EXPECT_EQ(r.result, 7);
  EXPECT_EQ(r.pixels, (Row{3, 7, 5}));

  // Differing palettes: each index becomes the nearest destination entry.
  COLORDATA inverted = FmtGrey();
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(255 - i);
    inverted.Palette[i] = COLORPALETTE{v, v, v, 0};
  }
  r = ConvertRow(grey, inverted, {0, 10, 255}, o);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.pixels, (Row{255, 245, 0}));
  // Without palette conversion the indices go across unchanged.
  r = ConvertRow(grey, inverted, {0, 10, 255});
  EXPECT_EQ(r.result, 255);
  EXPECT_EQ(r.pixels, (Row{0, 10, 255}));

  // Colour into a palette: the nearest entry of each pixel.
  r = ConvertRow(grey, FmtXrgb8(), {0x00101010, 0x00FEFEFE, 0x00101010, 0x00000000});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.pixels, (Row{0x10, 0xFE, 0x10, 0}));
  // Fields go in as they stand: 5-6-5 white is (31, 63, 31).
  r = ConvertRow(grey, Fmt565(), {0xFFFF});
  EXPECT_EQ(r.pixels, (Row{42}));

  COLORDATA rgb = FmtRgb8();
  Options alphaRed;
  alphaRed.alphaFromRed = 1;
  EXPECT_EQ(ConvertRow(grey, rgb, {1}, alphaRed).result, 0);  // general path, low byte
}

TEST(ConvertPixelFormatBlt, SameLayoutCopies) {
  COLORDATA rgb565 = Fmt565();
  Options mirror;
  mirror.reverse = 1;
  EXPECT_EQ(ConvertRow(rgb565, rgb565, {0xA, 0xB, 0xC}, mirror).pixels, (Row{0xC, 0xB, 0xA}));
  COLORDATA rgb = FmtRgb8();
  EXPECT_EQ(ConvertRow(rgb, rgb, {0x0A0A0A, 0x0B0B0B, 0x0C0C0C}, mirror).pixels, (Row{0x0C0C0C, 0x0B0B0B, 0x0A0A0A}));

  // The key is compared at the pixel's width and leaves the pixel unwritten.
  Options skip;
  skip.skip = 1;
  skip.trans = 0xFFFF0005;
  skip.destFill = 0x7777;
  EXPECT_EQ(ConvertRow(rgb565, rgb565, {5, 6, 5}, skip).pixels, (Row{0x7777, 6, 0x7777}));
  skip.trans = 0x00010203;
  skip.destFill = 0x00777777;
  EXPECT_EQ(ConvertRow(rgb, rgb, {0x010203, 0x010204}, skip).pixels, (Row{0x777777, 0x010204}));
  // The mirror cancels the skip.
  skip.reverse = 1;
  EXPECT_EQ(ConvertRow(rgb, rgb, {0x010203, 0x010204}, skip).pixels, (Row{0x010204, 0x010203}));
}

TEST(ConvertPixelFormatBlt, ColourKeys) {
  COLORDATA xrgb = FmtXrgb8();
  COLORDATA argb = FmtArgb8();
  Options skip;
  skip.skip = 1;
  skip.trans = 0x00FF00FF;
  RowResult r = ConvertRow(argb, xrgb, {0x00FF00FF, 0x12FF00FE, 0xAB102030}, skip);
  EXPECT_EQ(r.pixels, (Row{0xA5A5A5A5, 0xFFFF00FE, 0xFF102030}));

  // 24-bit source, transparent to alpha: the key keeps its colour at alpha 0.
  Options key;
  key.transToAlpha = 1;
  key.trans = 0x00FF00FF;
  r = ConvertRow(argb, FmtRgb8(), {0xFF00FF, 0xFF00FE}, key);
  EXPECT_EQ(r.pixels, (Row{0x00FF00FF, 0xFFFF00FE}));

  // The same layout in place: alpha bits cleared on the key, set elsewhere;
  // 32-bit pixels are compared with their unused byte set.
  r = ConvertRow(argb, xrgb, {0x00FF00FF, 0x44FF00FF, 0x00000001}, key);
  EXPECT_EQ(r.pixels, (Row{0x00FF00FF, 0x00FF00FF, 0xFF000001}));
  key.reverse = 1;
  r = ConvertRow(argb, xrgb, {0x00FF00FF, 0x00000001}, key);
  EXPECT_EQ(r.pixels, (Row{0xFF000001, 0x00FF00FF}));

  // A source with its own alpha makes the key no business of the blitter.
  key.reverse = 0;
  r = ConvertRow(argb, argb, {0x12FF00FF}, key);
  EXPECT_EQ(r.pixels, (Row{0x12FF00FF}));

  // General path: skip and transparent-to-alpha together, 5-6-5 to 4-4-4-4.
  Options both;
  both.skip = 1;
  both.trans = 0x001F;  // raw source value: pure blue
  both.transToAlpha = 1;
  r = ConvertRow(Fmt4444(), Fmt565(), {0x001F, 0xF800, 0xFFFF}, both);
  EXPECT_EQ(r.pixels[0], 0xA5A5u);
  EXPECT_EQ(r.pixels[1], 0xFF00u);
  EXPECT_EQ(r.pixels[2], 0xFFFFu);
  // Transparent colour in key form: 0x00RRGGBB of blue, through the general
  // path (the destination loses bits).
  Options alphaKey;
  alphaKey.transToAlpha = 1;
  alphaKey.trans = 0x000000FF;
  r = ConvertRow(Fmt4444(), Fmt565(), {0x001F, 0x001E}, alphaKey);
  EXPECT_EQ(r.pixels, (Row{0x000F, 0xF00F}));
}

TEST(ConvertPixelFormatBlt, AlphaWidthsAndAlphaPictures) {
  COLORDATA argb = FmtArgb8();
  // Alpha loses 7 bits by shifting.
  RowResult r = ConvertRow(Fmt1555(), argb, {0x80FFFFFF, 0x7FFFFFFF, 0x80000000});
  EXPECT_EQ(r.pixels, (Row{0xFFFF, 0x7FFF, 0x8000}));

  // 5-6-5 through the general path (an alpha picture forces it): red 31 is
  // 255, red 16 is 131; the alpha comes from the picture's red channel.
  Options o;
  COLORDATA grey = FmtGrey();
  o.alphaFormat = &grey;
  o.alpha = {0x40, 0xFF};
  r = ConvertRow(argb, Fmt565(), {31u << 11, 16u << 11}, o);
  EXPECT_EQ(r.pixels, (Row{0x40FF0000, 0xFF830000}));

  // An alpha picture of another layout: its red field, widened or cut.
  COLORDATA rgb565 = Fmt565();
  o.alphaFormat = &rgb565;
  o.alpha = {31u << 11, 1u << 11};
  r = ConvertRow(argb, FmtXrgb8(), {0x00102030, 0x00102030}, o);
  EXPECT_EQ(r.pixels, (Row{0xFF102030, 0x08102030}));

  // The alpha picture is only the alpha source when the source has none.
  o.alphaFormat = &grey;
  o.alpha = {0x00};
  r = ConvertRow(argb, argb, {0x7F102030}, o);
  EXPECT_EQ(r.pixels, (Row{0x7F102030}));

  // Alpha only, alpha from red: the single-channel layout of the software
  // renderer takes the red byte.
  COLORDATA single{};
  single.PixelByte = 1;
  single.ColorBitDepth = 8;
  single.RedWidth = single.GreenWidth = single.BlueWidth = single.AlphaWidth = 8;
  single.RedMask = single.GreenMask = single.BlueMask = single.AlphaMask = 0xFF;
  Options alphaOnly;
  alphaOnly.alphaOnly = 1;
  alphaOnly.alphaFromRed = 1;
  r = ConvertRow(single, FmtXrgb8(), {0x00C01020, 0x00050607}, alphaOnly);
  EXPECT_EQ(r.pixels, (Row{0xC0, 0x05}));
  // ... and widened to a 16-bit channel it maps 255 onto 65535.
  COLORDATA single16 = single;
  single16.PixelByte = 2;
  single16.ColorBitDepth = 16;
  single16.RedWidth = single16.GreenWidth = single16.BlueWidth = single16.AlphaWidth = 16;
  single16.RedMask = single16.GreenMask = single16.BlueMask = single16.AlphaMask = 0xFFFF;
  r = ConvertRow(single16, FmtRgb8(), {0xFF0000, 0x010000}, alphaOnly);
  EXPECT_EQ(r.pixels, (Row{0xFFFF, 0x0101}));
  // Alpha only into ARGB8: colour 0, alpha from the source.
  Options onlyAlpha;
  onlyAlpha.alphaOnly = 1;
  r = ConvertRow(argb, argb, {0x80FFFFFF}, onlyAlpha);
  EXPECT_EQ(r.pixels, (Row{0x80000000}));
}

TEST(ConvertPixelFormatBlt, Dithering) {
  COLORDATA xrgb = FmtXrgb8();
  COLORDATA rgb565 = Fmt565();
  // Ordered: red 3 loses its 3 bits; the threshold at (0, 0) is 0 and at
  // (1, 0) is 8 x 8 / 16 = 4.
  Options ordered;
  ordered.dither = kDitherOrdered;
  RowResult r = ConvertRow(rgb565, xrgb, {0x030000, 0x030000}, ordered);
  EXPECT_EQ(r.pixels, (Row{1u << 11, 0}));
  // A raised channel stays inside its field.
  r = ConvertRow(rgb565, xrgb, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, ordered);
  EXPECT_EQ(r.pixels, (Row{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));

  // Positions count within the rectangle: rows take the matrix row y mod 4.
  std::vector<uint8_t> src = PackRow(Row(8, 0x000600), 4);  // green 6: loses 2 bits, keeps 1
  std::vector<uint8_t> dest(4 * 2 * 2, 0);
  RECT rect{0, 0, 4, 2};
  ASSERT_EQ(ConvertPixelFormatBlt(dest.data(), 8, &rgb565, src.data(), 16, &xrgb, nullptr, 0, nullptr, 0, 0, &rect, 0,
                                  0, 0, kDitherOrdered, 0, 0, 0, 0),
            0);
  // Lost bits 2 against thresholds (m x 4 / 16): row 0: 0, 2, 0, 2; row 1:
  // 3, 1, 3, 1.
  EXPECT_EQ(UnpackRow(dest, 2), (Row{2u << 5, 1u << 5, 2u << 5, 1u << 5, 1u << 5, 2u << 5, 1u << 5, 2u << 5}));

  // Carried remainder: red 4 loses 4 of 8 each pixel, so every second pixel
  // is raised; the sum carries what is left over from pixel to pixel.
  Options carry;
  carry.dither = kDitherCarry;
  r = ConvertRow(rgb565, xrgb, {0x040000, 0x040000, 0x040000, 0x040000, 0x070000, 0x010000}, carry);
  EXPECT_EQ(r.pixels, (Row{0, 1u << 11, 0, 1u << 11, 0, 1u << 11}));

  // Alpha is dithered from its own lost bits.
  Options alphaDither;
  alphaDither.dither = kDitherOrdered;
  r = ConvertRow(Fmt4444(), FmtArgb8(), {0x01000000, 0x01000000}, alphaDither);
  EXPECT_EQ(r.pixels, (Row{0x1000, 0x0000}));
}

struct FastCase {
  const char* name;
  COLORDATA (*dest)();
  COLORDATA (*src)();
  int transToAlpha;
  uint32_t trans;
  uint32_t in;
  uint32_t out;
};

COLORDATA FmtPal() {
  COLORDATA c = FmtGrey();
  c.Palette[1] = COLORPALETTE{0x38, 0x7C, 0xF8, 0};  // red F8, green 7C, blue 38
  c.Palette[2] = COLORPALETTE{0xFF, 0x00, 0xFF, 0};  // magenta
  return c;
}

TEST(ConvertPixelFormatBlt, FastConversions) {
  const FastCase cases[] = {
      {"pal to 565", Fmt565, FmtPal, 0, 0, 1, (0xF8u >> 3) << 11 | (0x7Cu >> 2) << 5 | (0x38u >> 3)},
      {"pal to x555", FmtX555, FmtPal, 0, 0, 1, 0x8000u | (0x1Fu << 10) | (0x0Fu << 5) | 0x07u},
      {"pal to xrgb", FmtXrgb8, FmtPal, 0, 0, 1, 0xFFF87C38},
      {"24 to 565", Fmt565, FmtRgb8, 0, 0, 0xF87C38, 0xFBE7},
      {"24 to x555", FmtX555, FmtRgb8, 0, 0, 0xF87C38, 0xFDE7},
      {"24 to argb", FmtArgb8, FmtRgb8, 0, 0, 0x123456, 0xFF123456},
      {"24 to xrgb", FmtXrgb8, FmtRgb8, 0, 0, 0x123456, 0xFF123456},
      {"xrgb to 565", Fmt565, FmtXrgb8, 0, 0, 0xAAF87C38, 0xFBE7},
      {"565 to 24", FmtRgb8, Fmt565, 0, 0, 0xFFFF, 0xF8FCF8},
      // The top byte stays 0, unlike the general path.
      {"565 to xrgb", FmtXrgb8, Fmt565, 0, 0, 0xFFFF, 0x00F8FCF8},
      {"565 to x555", FmtX555, Fmt565, 0, 0, 0xFFFF, 0x7FFF},
      {"565 to x555 green", FmtX555, Fmt565, 0, 0, 0x0020, 0x0000},
      {"x555 to 565", Fmt565, FmtX555, 0, 0, 0x7FFF, 0xFFFF},
      {"x555 to 565 low green", Fmt565, FmtX555, 0, 0, 0x0020, 0x0060},
      {"x555 to 565 no green", Fmt565, FmtX555, 0, 0, 0x8000 | 0x001F, 0x001F},
      {"pal to 1555 key", Fmt1555, FmtPal, 1, 0x00FF00FF, 2, 0x7C1F},
      {"pal to 1555 opaque", Fmt1555, FmtPal, 1, 0x00FF00FF, 1, 0xFDE7},
      {"pal to argb key", FmtArgb8, FmtPal, 1, 0x00FF00FF, 2, 0x00FF00FF},
      {"pal to argb opaque", FmtArgb8, FmtPal, 1, 0x00FF00FF, 1, 0xFFF87C38},
      {"24 to 1555 key", Fmt1555, FmtRgb8, 1, 0x00FF00FF, 0xFF00FF, 0x7C1F},
      {"24 to 1555 opaque", Fmt1555, FmtRgb8, 1, 0x00FF00FF, 0xFF00FE, 0xFC1F},
      {"565 to 1555 key", Fmt1555, Fmt565, 1, 0x00FF00FF, 0xF81F, 0x7C1F},
      // Green's low bit is lost in the reduction, so 0xF83F is keyed too.
      {"565 to 1555 near key", Fmt1555, Fmt565, 1, 0x00FF00FF, 0xF83F, 0x7C1F},
      {"565 to 1555 opaque", Fmt1555, Fmt565, 1, 0x00FF00FF, 0xF85F, 0xFC3F},
      {"565 to argb key", FmtArgb8, Fmt565, 1, 0x00FF00FF, 0xF81F, 0x00F800F8},
      {"565 to argb opaque", FmtArgb8, Fmt565, 1, 0x00FF00FF, 0x07E0, 0xFF00FC00},
  };
  for (const FastCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.transToAlpha = c.transToAlpha;
    o.trans = c.trans;
    RowResult r = ConvertRow(c.dest(), c.src(), {c.in, c.in, c.in, c.in, c.in}, o);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.pixels, Row(5, c.out));
  }
}

// An independent statement of the general conversion without dithering,
// checked on random pixels for pairs that only the general path handles.
uint32_t Field(uint32_t p, uint32_t mask) { return mask ? (p & mask) >> __builtin_ctz(mask) : 0; }
int Width(uint32_t mask) { return mask ? __builtin_popcount(mask) : 0; }

uint32_t ReferenceChannel(uint32_t v, int from, int to) {
  if (to <= from) return static_cast<uint32_t>(static_cast<uint64_t>(v) >> (from - to));
  if (from == 0) return 0;
  uint64_t maxFrom = (uint64_t{1} << from) - 1, maxTo = (uint64_t{1} << to) - 1;
  // Scaling v from 0..maxFrom onto 0..maxTo, then rounding down, equals the
  // shift-and-fill form for every v.
  uint64_t shifted = static_cast<uint64_t>(v) << (to - from);
  uint64_t fill = static_cast<uint64_t>(v) * ((uint64_t{1} << (to - from)) - 1) / maxFrom;
  EXPECT_LE(shifted + fill, maxTo);
  return static_cast<uint32_t>(shifted + fill);
}

uint32_t Place(uint32_t v, uint32_t mask) { return mask ? (v << __builtin_ctz(mask)) & mask : 0; }

TEST(ConvertPixelFormatBlt, GeneralPathMatchesTheChannelRules) {
  COLORDATA (*formats[])() = {Fmt565, Fmt1555, Fmt4444, FmtArgb8, FmtXrgb8, FmtRgb8, Fmt2101010};
  COLORDATA grey = FmtGrey();
  std::mt19937 rng(12345);
  for (auto makeSrc : formats) {
    for (auto makeDest : formats) {
      if (makeDest == makeSrc) continue;  // equal layouts are copied as they stand
      COLORDATA s = makeSrc(), d = makeDest();
      SCOPED_TRACE(testing::Message() << int(s.ColorBitDepth) << "/" << std::hex << s.RedMask << " -> "
                                      << int(d.ColorBitDepth) << "/" << d.RedMask);
      Row in(16), alpha(16);
      for (auto& p : in) p = rng() & ((s.PixelByte == 4) ? 0xFFFFFFFFu : ((1u << (8 * s.PixelByte)) - 1));
      for (auto& a : alpha) a = rng() & 0xFF;
      Options o;
      o.alphaFormat = &grey;
      o.alpha = alpha;
      RowResult r = ConvertRow(d, s, in, o);
      ASSERT_EQ(r.result, 0);
      for (size_t i = 0; i < in.size(); ++i) {
        uint32_t p = in[i];
        uint32_t want = Place(ReferenceChannel(Field(p, s.RedMask), Width(s.RedMask), Width(d.RedMask)), d.RedMask) |
                        Place(ReferenceChannel(Field(p, s.GreenMask), Width(s.GreenMask), Width(d.GreenMask)),
                              d.GreenMask) |
                        Place(ReferenceChannel(Field(p, s.BlueMask), Width(s.BlueMask), Width(d.BlueMask)), d.BlueMask);
        if (d.AlphaMask) {
          // The source's own alpha wins over the picture's.
          uint32_t a = s.AlphaMask ? ReferenceChannel(Field(p, s.AlphaMask), Width(s.AlphaMask), Width(d.AlphaMask))
                                   : ReferenceChannel(alpha[i], 8, Width(d.AlphaMask));
          want |= Place(a, d.AlphaMask);
        }
        if (d.PixelByte != 3) want |= d.UnusedMask;
        EXPECT_EQ(r.pixels[i], want) << "pixel " << i << " from " << std::hex << p;
      }
    }
  }
}

TEST(ConvertPixelFormatBlt, MirroredGeneralPathAndPitches) {
  // Two rows at a wider pitch, mirrored, into a destination at (2, 1).
  COLORDATA rgb565 = Fmt565(), argb = FmtArgb8();
  std::vector<uint8_t> src = PackRow({0x1F, 0x07E0, 0xF800, 0, 0xFFFF, 0, 0, 0}, 2);  // pitch 8 bytes
  std::vector<uint8_t> dest(6 * 4 * 3, 0);                                            // 6 x 3, pitch 24
  RECT rect{0, 0, 3, 2};
  ASSERT_EQ(ConvertPixelFormatBlt(dest.data(), 24, &argb, src.data(), 8, &rgb565, nullptr, 0, nullptr, 2, 1, &rect, 1,
                                  0, 0, 0, 0, 0, 0, 0),
            0);
  Row all = UnpackRow(dest, 4);
  EXPECT_EQ(all[6 + 2], 0xFFFF0000u);
  EXPECT_EQ(all[6 + 3], 0xFF00FF00u);
  EXPECT_EQ(all[6 + 4], 0xFF0000FFu);
  EXPECT_EQ(all[12 + 2], 0xFF000000u);
  EXPECT_EQ(all[12 + 4], 0xFFFFFFFFu);
  EXPECT_EQ(all[6 + 1], 0u);
  EXPECT_EQ(all[6 + 5], 0u);
  EXPECT_EQ(all[0], 0u);
}

TEST(ConvertPixelFormatBlt, RefusesWhatItCannotConvert) {
  COLORDATA argb = FmtArgb8();
  COLORDATA dxt = argb;
  dxt.Format = kColorFormatDxt1;
  EXPECT_EQ(ConvertRow(argb, dxt, {0}).result, -1);
  COLORDATA channels;
  CreateColorData(&channels, 0, 0, 0, 0, 0, 4, 16, 0);
  std::vector<uint8_t> src(16, 7), dest(16, 0);
  RECT rect{0, 0, 2, 1};
  EXPECT_EQ(ConvertPixelFormatBlt(dest.data(), 16, &argb, src.data(), 16, &channels, nullptr, 0, nullptr, 0, 0, &rect,
                                  0, 0, 0, 0, 0, 0, 0, 0),
            -1);
  // Equal channel layouts copy.
  EXPECT_EQ(ConvertPixelFormatBlt(dest.data(), 16, &channels, src.data(), 16, &channels, nullptr, 0, nullptr, 0, 0,
                                  &rect, 0, 0, 0, 0, 0, 0, 0, 0),
            0);
  EXPECT_EQ(dest, src);
}

}  // namespace
