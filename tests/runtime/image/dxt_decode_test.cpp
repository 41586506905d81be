/*
 * Checks block-compressed decoding into 4-byte pixels stored blue, green, red, alpha. `Decode`
 * fills the output with 0xCD, runs the decoder with a pitch of width times 4 and splits the bytes
 * into `Bgra` values. `ColorHalf` builds the 8-byte colour part shared by all formats. The tests
 * fix the DXT1 colour modes, DXT3 nibble alpha, DXT5 interpolated alpha, division in the
 * premultiplied formats, block order, zeroed partial edges and block sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/image/dxt_decode.h"
#include "runtime/image/image_api.h"

namespace {

// The field order matches the decoded byte order, so `operator==` compares pixels directly.
struct Bgra {
  int b, g, r, a;
  bool operator==(const Bgra&) const = default;
};

// Prints in red, green, blue, alpha order for failure messages.
std::ostream& operator<<(std::ostream& os, const Bgra& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

std::vector<Bgra> Decode(int format, const std::vector<uint8_t>& blocks, int width, int height) {
  // The 0xCD fill makes any pixel the decoder leaves unwritten visible.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xCD);
  DecodeDxtImage(format, blocks.data(), width, height, out.data(), width * 4);
  std::vector<Bgra> pixels;
  for (size_t i = 0; i < out.size(); i += 4) pixels.push_back(Bgra{out[i], out[i + 1], out[i + 2], out[i + 3]});
  return pixels;
}

// A colour half: two 5-6-5 endpoints and every row's indices.
std::vector<uint8_t> ColorHalf(uint16_t c0, uint16_t c1, uint8_t rowIndices) {
  // Endpoints are stored low byte first, and all four rows share one index byte.
  return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
          static_cast<uint8_t>(c1 >> 8), rowIndices, rowIndices, rowIndices, rowIndices};
}

// Two bits per pixel with the lowest pair first: 0xE4 is 11 10 01 00.
constexpr uint8_t kIndices0123 = 0xE4;  // pixels 0..3 of a row take entries 0, 1, 2, 3

TEST(DxtDecode, Dxt1FourAndThreeColourModes) {
  // When c0 > c1, entries 2 and 3 blend two thirds and one third of the way: 170 and 85.
  std::vector<Bgra> p = Decode(kColorFormatDxt1, ColorHalf(0xFFFF, 0x0000, kIndices0123), 4, 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(p[row * 4 + 0], (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(p[row * 4 + 1], (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(p[row * 4 + 2], (Bgra{170, 170, 170, 255}));
    EXPECT_EQ(p[row * 4 + 3], (Bgra{85, 85, 85, 255}));
  }
  p = Decode(kColorFormatDxt1, ColorHalf(0x0000, 0xFFFF, kIndices0123), 4, 4);
  // When c0 <= c1, entry 2 is the truncated midpoint, 127, and entry 3 keeps that colour with
  // alpha 0.
  EXPECT_EQ(p[2], (Bgra{127, 127, 127, 255}));
  EXPECT_EQ(p[3], (Bgra{127, 127, 127, 0}));
  // Equal endpoints count as the three-colour mode.
  p = Decode(kColorFormatDxt1, ColorHalf(0x07E0, 0x07E0, kIndices0123), 4, 4);
  EXPECT_EQ(p[3], (Bgra{0, 255, 0, 0}));
  // Endpoint expansion truncates: 5-bit 16 is 131, 6-bit 32 is 129.
  p = Decode(kColorFormatDxt1, ColorHalf(16u << 11 | 32u << 5 | 1, 0, 0), 4, 4);
  // All indices are 0, so every pixel is c0: 16·255/31 = 131, 32·255/63 = 129, and 1·255/31 = 8
  // for blue.
  EXPECT_EQ(p[5], (Bgra{8, 129, 131, 255}));
}

TEST(DxtDecode, Dxt3ExplicitAlpha) {
  // Four bits per pixel, low nibble first: 0xF8 gives pixel 0 = 8 and pixel 1 = F, and 8·17 = 136.
  std::vector<uint8_t> block = {0xF8, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};  // pixels 0..3: 8, F, F, F; 15: 8
  std::vector<uint8_t> colour = ColorHalf(0x0000, 0xFFFF, 0);
  block.insert(block.end(), colour.begin(), colour.end());
  std::vector<Bgra> p = Decode(kColorFormatDxt3, block, 4, 4);
  EXPECT_EQ(p[0].a, 136);
  EXPECT_EQ(p[1].a, 255);
  EXPECT_EQ(p[3].a, 255);
  EXPECT_EQ(p[4].a, 0);
  EXPECT_EQ(p[15].a, 136);
  // DXT3 colour is always the four-colour mode, even with c0 <= c1.
  EXPECT_EQ(p[0].r, 0);
}

TEST(DxtDecode, Dxt5InterpolatedAlpha) {
  // Indices 0..7 for pixels 0..7, then 7..0 for pixels 8..15.
  uint32_t low = 0, high = 0;
  for (int k = 0; k < 8; ++k) {
    // Three-bit indices packed into 24 bits per half: pixels 0..7 in `low`, pixels 8..15 in
    // `high`.
    low |= static_cast<uint32_t>(k) << (3 * k);
    high |= static_cast<uint32_t>(7 - k) << (3 * k);
  }
  auto block = [&](uint8_t a0, uint8_t a1) {
    std::vector<uint8_t> b = {a0,
                              a1,
                              static_cast<uint8_t>(low),
                              static_cast<uint8_t>(low >> 8),
                              static_cast<uint8_t>(low >> 16),
                              static_cast<uint8_t>(high),
                              static_cast<uint8_t>(high >> 8),
                              static_cast<uint8_t>(high >> 16)};
    std::vector<uint8_t> colour = ColorHalf(0xFFFF, 0xFFFF, 0);
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
  };
  std::vector<Bgra> p = Decode(kColorFormatDxt5, block(255, 0), 4, 4);
  // When a0 > a1, entries 2..7 step by sevenths: 255·6/7 truncates to 218.
  const int eight[] = {255, 0, 218, 182, 145, 109, 72, 36};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(p[k].a, eight[k]) << k;
    EXPECT_EQ(p[15 - k].a, eight[k]) << k;
  }
  p = Decode(kColorFormatDxt5, block(10, 200), 4, 4);
  // When a0 <= a1, entries 2..5 step by fifths, (10·4 + 200) / 5 = 48, and entries 6 and 7 are
  // fixed at 0 and 255.
  const int six[] = {10, 200, 48, 86, 124, 162, 0, 255};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(p[k].a, six[k]) << k;
}

TEST(DxtDecode, PremultipliedFormatsAreDivided) {
  // DXT4: alpha 128 everywhere (a0 = a1 = 128), colour grey 64 (5-6-5 8/16/8).
  std::vector<uint8_t> block = {128, 128, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> colour = ColorHalf(8u << 11 | 16u << 5 | 8, 0, 0);
  block.insert(block.end(), colour.begin(), colour.end());
  std::vector<Bgra> p = Decode(kColorFormatDxt4, block, 4, 4);
  // Endpoint 8/16/8 expands to 65/64/65, and each channel is then multiplied by 255 and divided by
  // alpha 128.
  EXPECT_EQ(p[0], (Bgra{65 * 255 / 128, 64 * 255 / 128, 65 * 255 / 128, 128}));
  // DXT2 with alpha 0: colour 0; colour above alpha is cut to a byte.
  std::vector<uint8_t> dxt2 = {0x00, 0x11, 0, 0, 0, 0, 0, 0};
  colour = ColorHalf(0xFFFF, 0xFFFF, 0);
  dxt2.insert(dxt2.end(), colour.begin(), colour.end());
  p = Decode(kColorFormatDxt2, dxt2, 4, 4);
  // Alpha 0 gives colour 0 instead of a division.
  EXPECT_EQ(p[0], (Bgra{0, 0, 0, 0}));
  // The nibble 1 is alpha 17, and 255·255/17 = 3825 keeps only its low byte.
  EXPECT_EQ(p[2], (Bgra{(255 * 255 / 17) & 0xFF, (255 * 255 / 17) & 0xFF, (255 * 255 / 17) & 0xFF, 17}));
}

TEST(DxtDecode, BlockOrderAndPartialEdges) {
  // 8 x 4 is two blocks across: white, then black; a 10 x 6 picture has the
  // same two blocks and zeroed edges.
  std::vector<uint8_t> blocks = ColorHalf(0xFFFF, 0, 0);
  std::vector<uint8_t> black = ColorHalf(0, 0, 0);
  blocks.insert(blocks.end(), black.begin(), black.end());
  // Ten columns hold only two whole blocks, read left to right; columns 8..9 and rows 4..5 come
  // out zeroed instead of keeping the fill.
  std::vector<Bgra> p = Decode(kColorFormatDxt1, blocks, 10, 6);
  EXPECT_EQ(p[3], (Bgra{255, 255, 255, 255}));
  EXPECT_EQ(p[4], (Bgra{0, 0, 0, 255}));
  EXPECT_EQ(p[3 * 10 + 7], (Bgra{0, 0, 0, 255}));
  EXPECT_EQ(p[8], (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(p[4 * 10], (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(p[5 * 10 + 9], (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(DxtBlockBytes(kColorFormatDxt1), 8);
  EXPECT_EQ(DxtBlockBytes(kColorFormatDxt5), 16);
  // DXT1 blocks take 8 bytes and DXT5 blocks 16; a plain format reports 0.
  EXPECT_EQ(DxtBlockBytes(kColorFormatPlain), 0);
}

}  // namespace
