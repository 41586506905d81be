// The filters' software roads on small images with hand-worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/shader/filter_software.h"

namespace {

// A width x height image of 0xAARRGGBB pixels kept as blue, green, red,
// alpha bytes.
struct Image {
  int width;
  int height;
  std::vector<uint8_t> bytes;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) {
    for (int i = 0; i < w * h; ++i) Set(i % w, i / w, fill);
  }
  FILTERPIXELS View() { return FILTERPIXELS{width, height, width * 4, bytes.data()}; }
  void Set(int x, int y, uint32_t argb) {
    uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
  }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
  }
};

// One pixel through a rule that reads only that pixel.
template <typename Rule>
uint32_t OnePixel(uint32_t in, Rule rule) {
  Image src(1, 1, in);
  Image dest(1, 1);
  rule(src.View(), dest.View());
  return dest.At(0, 0);
}

TEST(FilterSoftware, MonoTakesTheTwelveBitBrightness) {
  auto mono = [](uint32_t in, float cb, float cr) {
    return OnePixel(in, [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftMono(s, d, cb, cr); });
  };
  // The weights add up to 4094 of 4096: white stays a step below white.
  EXPECT_EQ(0x80FEFEFEu, mono(0x80FFFFFF, 0.0f, 0.0f));
  EXPECT_EQ(0xFF000000u, mono(0xFF000000, 0.0f, 0.0f));
  // Y of (100, 150, 200) = 1224 x 100 + 2404 x 150 + 466 x 200 = 576,200:
  // 140; Cr 0.5 adds 1.402 x 0.5 x 255 = 178 to red.
  EXPECT_EQ(0xFFFF0000u, mono(0xFF6496C8, 0.0f, 0.5f) & 0xFFFF0000u);
  EXPECT_EQ(0x8C8C8Cu, mono(0xFF6496C8, 0.0f, 0.0f) & 0xFFFFFF);
  // A negative offset takes blue below 0, which is 0.
  EXPECT_EQ(0u, mono(0xFF6496C8, -0.5f, 0.0f) & 0xFF);
}

TEST(FilterSoftware, PerPixelRules) {
  EXPECT_EQ(0x28E1EBF5u, OnePixel(0x281E140A, [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftInvert(s, d); }));
  // c x alpha / 256.
  EXPECT_EQ(0x80643219u,
            OnePixel(0x80C86432, [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftPremultipliedAlpha(s, d); }));
  // Brightness at least the threshold: the second colour.
  auto two = [](uint32_t in, float threshold) {
    return OnePixel(in, [&](const FILTERPIXELS& s, const FILTERPIXELS& d) {
      SoftTwoColor(s, d, threshold, 0x11223344, 0x99AABBCC);
    });
  };
  EXPECT_EQ(0x99AABBCCu, two(0xFF8C8C8C, 139.0f / 255.0f));
  EXPECT_EQ(0x11223344u, two(0xFF8C8C8C, 141.0f / 255.0f));
  // Bright clip: the darker pixels go when clipping "less".
  auto clip = [](uint32_t in, int greater, int fill) {
    Image src(1, 1, in);
    Image dest(1, 1, 0x01020304);
    SoftBrightClip(src.View(), dest.View(), greater, 100.0f / 255.0f, fill, 0xFFFF0000);
    return dest.At(0, 0);
  };
  EXPECT_EQ(0xFF101010u, clip(0xFF101010, 1, 1)) << "dark kept when clipping the bright";
  EXPECT_EQ(0xFFFF0000u, clip(0xFF101010, 0, 1)) << "dark filled";
  EXPECT_EQ(0x01020304u, clip(0xFF101010, 0, 0)) << "dark left as the destination had it";
  EXPECT_EQ(0xFFC8C8C8u, clip(0xFFC8C8C8, 0, 1));
}

TEST(FilterSoftware, HueTurnsAndLocks) {
  auto hsb = [](uint32_t in, int lock, float hueDegrees, float saturation, float bright) {
    return OnePixel(in, [&](const FILTERPIXELS& s, const FILTERPIXELS& d) {
      SoftHsb(s, d, lock, hueDegrees / 360.0f * 6.0f, saturation, bright);
    });
  };
  // Red turned by 120 degrees: H 512 is pure green; L = 127 darkens it to
  // 255 x 2 x 127 / 256 = 253.
  EXPECT_EQ(0xFF00FD00u, hsb(0xFFFF0000, 0, 120.0f, 0.0f, 0.0f));
  EXPECT_EQ(0xFF0000FDu, hsb(0xFFFF0000, 1, 240.0f, 0.0f, 0.0f)) << "locked to blue";
  EXPECT_EQ(0x40FD0000u, hsb(0x40FF0000, 0, 0.0f, 0.0f, 0.0f)) << "alpha kept";
  // Saturation -1 leaves grey 128 moved by the lightness: 128 x 2 x 127 / 256.
  EXPECT_EQ(0xFF7F7F7Fu, hsb(0xFFFF0000, 0, 0.0f, -1.0f, 0.0f));
  // Full bright first: white, which the lightness rule brings to 254.
  EXPECT_EQ(0xFFFEFEFEu, hsb(0xFF102030, 0, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(0xFF000000u, hsb(0xFF102030, 0, 0.0f, 0.0f, -1.0f));
}

TEST(FilterSoftware, LevelMapsThroughTheGammaTable) {
  uint8_t table[256];
  MakeLevelTable(1.0f, table);
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ(255, table[255]);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  auto level = [&](uint32_t in, int low, int high, int outLow, int outHigh) {
    return OnePixel(in, [&](const FILTERPIXELS& s, const FILTERPIXELS& d) {
      SoftLevel(s, d, low, high, outLow, outHigh, table);
    });
  };
  // (c - 50) x 256 / 100, then 0 + entry x 255 / 256.
  EXPECT_EQ(0xFF007FFEu, level(0xFF326496, 50, 150, 0, 255) & 0xFFFFFFFFu) << "50, 100 and 150";
  EXPECT_EQ(0x80141414u, level(0x80000000, 50, 150, 20, 200)) << "below the minimum: entry 0";
  // Maximum equal to minimum is a step at the minimum.
  EXPECT_EQ(0xFF00FEFEu, level(0xFF63647F, 100, 100, 0, 255));
  MakeLevelTable(0.001f, table);
  EXPECT_EQ(0, table[200]) << "the smallest gamma darkens all but the top";
  EXPECT_EQ(255, table[255]);
}

TEST(FilterSoftware, GradientMapPicksByBrightness) {
  Image gradient(512, 1);
  for (int x = 0; x < 512; ++x) gradient.Set(x, 0, 0xFF000000u | (static_cast<uint32_t>(x / 2) << 8) | static_cast<uint32_t>(x & 1));
  uint32_t table[256];
  MakeGradientTable(gradient.View(), 0, table);
  EXPECT_EQ(0xFF000000u, table[0]);
  EXPECT_EQ(0xFF006400u, table[100]) << "entry i from x = i x 512 / 256";
  uint32_t reversed[256];
  MakeGradientTable(gradient.View(), 1, reversed);
  EXPECT_EQ(table[0], reversed[255]);
  EXPECT_EQ(table[100], reversed[155]);
  // White has brightness 254: the entry below the last.
  EXPECT_EQ(table[254],
            OnePixel(0xFFFFFFFF, [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftGradientMap(s, d, table); }));
}

TEST(FilterSoftware, GaussWeightsAreCachedAndTheKernelReachesItsPairs) {
  EXPECT_EQ(8, GaussKernelSize(8));
  EXPECT_EQ(16, GaussKernelSize(12));
  EXPECT_EQ(32, GaussKernelSize(17));
  float a[16], b[16], c[16];
  GetGaussWeights(16, 1.0f, a);
  GetGaussWeights(16, 1.0001f, b);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof(a))) << "within 0.0002: the cached weights";
  GetGaussWeights(16, 1.01f, c);
  EXPECT_NE(0, std::memcmp(a, c, sizeof(a)));
  float total = c[0];
  for (int i = 1; i < 8; ++i) total += 2.0f * c[i];
  EXPECT_NEAR(1.0f, total, 1e-5f);
  EXPECT_EQ(0.0f, c[8]);

  // One bright pixel spreads w[0] to itself and w[k] / 2 to the pixels at
  // 2k - 1 and 2k on each side, up to 6 pixels for the 8-pixel kernel.
  Image line(21, 1, 0);
  line.Set(10, 0, 0xFFFFFFFF);
  Image out(21, 1);
  float w[16];
  GetGaussWeights(8, 4.0f, w);
  SoftGauss(line.View(), out.View(), 8, 4.0f, 0);
  const int w0 = static_cast<int>(w[0] * 65536.0f);
  const int w1 = static_cast<int>(w[1] * 65536.0f);
  const int w3 = static_cast<int>(w[3] * 65536.0f);
  EXPECT_EQ(static_cast<uint32_t>(w0 * 255 / 65536), out.At(10, 0) & 0xFF);
  EXPECT_EQ(static_cast<uint32_t>((w1 * 255 / 2) / 65536), out.At(9, 0) & 0xFF);
  EXPECT_EQ(out.At(9, 0), out.At(11, 0));
  EXPECT_EQ(out.At(8, 0), out.At(9, 0)) << "2k - 1 and 2k share their weight";
  EXPECT_EQ(static_cast<uint32_t>((w3 * 255 / 2) / 65536), out.At(4, 0) & 0xFF);
  EXPECT_EQ(0u, out.At(3, 0));
  // Beyond the ends the end pixel stands in: a flat line stays flat (the
  // weights truncated to 16 bits may lose a step).
  Image flat(9, 1, 0xC8C8C8C8);
  SoftGauss(flat.View(), out.View(), 8, 4.0f, 0);
  EXPECT_GE(out.At(0, 0) & 0xFF, 199u);
  EXPECT_EQ(out.At(0, 0), out.At(4, 0));
  // No strength: a copy.
  SoftGauss(line.View(), out.View(), 8, 0.0f, 0);
  EXPECT_EQ(line.bytes, std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 21 * 4));
}

TEST(FilterSoftware, DownScaleAveragesBlocks) {
  Image src(4, 2);
  const uint32_t values[8] = {0xFF000000, 0xFF040404, 0xFF080808, 0xFF0C0C0C,
                              0xFF101010, 0xFF141414, 0xFF181818, 0xFF1C1C1C};
  for (int i = 0; i < 8; ++i) src.Set(i % 4, i / 4, values[i]);
  Image dest(2, 1);
  SoftDownScale(src.View(), dest.View(), 2);
  EXPECT_EQ(0xFF0A0A0Au, dest.At(0, 0)) << "(0 + 4 + 16 + 20) / 4";
  EXPECT_EQ(0xFF121212u, dest.At(1, 0));
}

TEST(FilterSoftware, BlendKinds) {
  struct Case {
    int kind;
    int s, b, expected;
  };
  const Case cases[] = {
      {0, 10, 200, 200},    {2, 200, 100, 78},   {3, 50, 100, 0},     {3, 100, 50, 50},  {4, 200, 100, 255},
      {5, 100, 100, 162},   {6, 100, 100, 78},   {6, 200, 100, 188},  {7, 100, 255, 255}, {7, 100, 155, 255},
      {7, 50, 155, 128},    {8, 0, 0, 0},        {8, 255, 0, 255},    {8, 200, 100, 116}, {9, 30, 20, 20},
      {10, 30, 20, 30},     {12, 100, 100, 78},  {12, 100, 200, 188}, {13, 100, 100, 121}, {11, 0, 128, 0},
      {11, 255, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, BlendChannel(c.kind, c.s, c.b)) << "kind " << c.kind << " s " << c.s << " b " << c.b;
  }
  // The ratio step shifts arithmetically: (100 - 200) x 255 x 128 / 65,536
  // is -49.8, which the shift makes -50.
  Image src(1, 1, 0x40C8C8C8);
  Image blend(1, 1, 0xFF646464);
  Image dest(1, 1);
  SoftBlend(src.View(), blend.View(), dest.View(), 0, 0.5f);
  EXPECT_EQ(0x40969696u, dest.At(0, 0));
  SoftBlend(src.View(), blend.View(), dest.View(), 0, 0.0f);
  EXPECT_EQ(0x40C8C8C8u, dest.At(0, 0)) << "ratio 0 keeps the source";
}

TEST(FilterSoftware, AlphaBlendKinds) {
  Image dest(1, 1, 0x01020304);
  // Both alphas 0: nothing is written.
  Image clear(1, 1, 0x00FFFFFF);
  SoftBlend(clear.View(), clear.View(), dest.View(), 14, 1.0f);
  EXPECT_EQ(0x01020304u, dest.At(0, 0));
  SoftBlend(clear.View(), clear.View(), dest.View(), 15, 1.0f);
  EXPECT_EQ(0x01020304u, dest.At(0, 0));
  // An opaque blend pixel at ratio 1 all but covers the source.
  Image src(1, 1, 0x80102030);
  Image blend(1, 1, 0xFFC0C0C0);
  SoftBlend(src.View(), blend.View(), dest.View(), 14, 1.0f);
  // k = 255 x 256 >> 8 = 255; A = 128 x 1 + 256 x 255 = 65,408.
  EXPECT_EQ(0xFFu, dest.At(0, 0) >> 24);
  EXPECT_EQ(0xBFu, (dest.At(0, 0) >> 16) & 0xFF);
  // Alpha only: 128 + (128 x 255 / 256 - 128) x 256 x 255 / 65,536 = 128 - 1.
  SoftBlend(src.View(), blend.View(), dest.View(), 16, 1.0f);
  EXPECT_EQ(0x7F102030u, dest.At(0, 0));
}

TEST(FilterSoftware, ChannelMixCopiesChannels) {
  Image src(1, 1, 0x44332211);
  Image blend(1, 1, 0x88776655);
  Image dest(1, 1);
  const int blendOnly[4] = {4, 5, 6, 7};
  SoftRGBAMix(src.View(), blend.View(), dest.View(), blendOnly);
  EXPECT_EQ(0x88776655u, dest.At(0, 0));
  const int mixed[4] = {3, 4, 1, 9};  // red from source alpha, green from blend red, blue from source green, alpha 0
  SoftRGBAMix(src.View(), blend.View(), dest.View(), mixed);
  EXPECT_EQ(0x00447722u, dest.At(0, 0));
}

}  // namespace
