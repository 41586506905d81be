// The filter framework on graphics: argument checks, clipping, the colour
// self-test, and each filter's shader road against its software road.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/shader/filter.h"
#include "runtime/shader/filter_software.h"
#include "tests/runtime/shader/shader_fixture.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 32;

// Builds a deterministic kW x kH test picture, so the same seed always gives the same pixels.
// Noise rows alternate with smooth ramp rows, and `alpha` chooses whether alpha is forced opaque.
TestPicture Noise(int seed, bool alpha) {
  TestPicture p{kW, kH, {}};
  // Multiplying the seed spreads nearby seeds far apart before the first step.
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (int i = 0; i < kW * kH; ++i) {
    // Linear congruential step; the arithmetic wraps modulo 2^32.
    state = state * 1664525u + 1013904223u;
    // The shift keeps 24 bits, so the top (alpha) byte of v is 0 at this point.
    uint32_t v = state >> 8;
    // For pictures without alpha, every pixel is made opaque.
    if (!alpha) v |= 0xFF000000u;
    // Smooth in part, so that the blur has edges and flats to work on.
    if ((i / kW) % 8 < 3) v = (v & 0xFF000000u) | ((i % kW) * 4u << 16) | ((i / kW) * 8u << 8) | 0x40u;
    // Rows 0-2 of every 8 are replaced by the ramp, whose red is x x 4 (0 to 252), green y x 8 (0
    // to 248) and blue 0x40, keeping v's alpha byte.
    p.pixels.push_back(v);
  }
  return p;
}

// 0xAARRGGBB pixels as the software rules' byte order and back.
std::vector<uint8_t> AsBytes(const std::vector<uint32_t>& pixels) {
  // Low byte first: each pixel becomes blue, green, red, alpha, which is the order the
  // FILTERPIXELS rules read. The output is four times the pixel count, and empty input gives empty
  // output.
  std::vector<uint8_t> out;
  for (uint32_t p : pixels) {
    out.push_back(static_cast<uint8_t>(p));
    out.push_back(static_cast<uint8_t>(p >> 8));
    out.push_back(static_cast<uint8_t>(p >> 16));
    out.push_back(static_cast<uint8_t>(p >> 24));
  }
  return out;
}

// Reassembles pixel i from four bytes, undoing AsBytes.
uint32_t Pixel(const std::vector<uint8_t>& bytes, size_t i) {
  return static_cast<uint32_t>(bytes[i * 4]) | (static_cast<uint32_t>(bytes[i * 4 + 1]) << 8) |
         (static_cast<uint32_t>(bytes[i * 4 + 2]) << 16) | (static_cast<uint32_t>(bytes[i * 4 + 3]) << 24);
}

// Largest absolute difference over the four channels, alpha included; for example 0xFF102030
// against 0xFF122030 gives 2.
int Worst(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

// Filters relies on the fixture's Picture, Read and Screen helpers for making graphics and reading
// their pixels back.
class Filters : public ShaderRuntimeFixture {
 protected:
  // Creates a drawable graph with an alpha channel from the default creation settings, returning
  // its handle, which callers expect to be 0 or more.
  int Drawable(int width, int height) {
    CREATEGRAPHPARAMS settings;
    GetCreateGraphParams(&settings);
    settings.drawable = 1;
    settings.drawableAlpha = 1;
    settings.alphaChannel = 1;
    return MakeGraph(&settings, width, height, 0, 0, 0);
  }

  // Runs call (source, dest) on the device and rule on the source's pixels
  // as read back, and compares the destinations within tolerance.
  void Check(const char* what, int tolerance, const std::function<int(int, int)>& call,
             const std::function<void(const FILTERPIXELS&, const FILTERPIXELS&)>& rule, int outW = kW,
             int outH = kH) {
    // Every Check starts from the same picture (seed 7, with alpha), so the two roads see
    // identical input.
    const int source = Picture(Noise(7, true), true);
    const int dest = Drawable(outW, outH);
    ASSERT_GE(source, 0);
    ASSERT_GE(dest, 0);
    // The rule runs on the source as read back from the device, not on the generated noise, so any
    // change made on upload is included on both sides.
    std::vector<uint8_t> in = AsBytes(Read(source, kW, kH));
    ASSERT_EQ(static_cast<size_t>(kW) * kH * 4, in.size()) << what;
    // The device call must return 0; its result is read only after this.
    ASSERT_EQ(0, call(source, dest)) << what;
    const std::vector<uint32_t> got = Read(dest, outW, outH);
    ASSERT_EQ(static_cast<size_t>(outW) * outH, got.size()) << what;
    // Zero-filled, so pixels the rule leaves unwritten are compared against 0.
    std::vector<uint8_t> expected(static_cast<size_t>(outW) * outH * 4, 0);
    // The rule sees the full source and an outW x outH destination, each with a pitch of 4 bytes
    // per pixel.
    rule(FILTERPIXELS{kW, kH, kW * 4, in.data()}, FILTERPIXELS{outW, outH, outW * 4, expected.data()});
    int reported = 0;
    // Only the first five mismatches are reported, keeping the output short when a whole image
    // differs.
    for (size_t i = 0; i < got.size() && reported < 5; ++i) {
      if (Worst(got[i], Pixel(expected, i)) > tolerance) {
        ADD_FAILURE() << what << " at (" << i % outW << ", " << i / outW << "): shader " << std::hex << got[i]
                      << ", software " << Pixel(expected, i);
        ++reported;
      }
    }
    DeleteGraph(source);
    DeleteGraph(dest);
  }
};

TEST_F(Filters, TheColourSelfTestPassesWithTheInvertFilter) {
  // The self-test result is set up by the fixture; 1 means it passed.
  EXPECT_EQ(1, ScreenMode.shaderSelfTest);
}

// Each call below returns -1; the last call, with a valid comparison, returns 0 on the same graph.
// This shows the refusal at 362 is about the argument and not the graph.
TEST_F(Filters, BadArgumentsAreRefused) {
  const int g = Picture(Noise(1, false), false);
  const int blend = Picture(Noise(2, true), true);
  ASSERT_GE(g, 0);
  // kFilterKinds is one past the last filter kind, and -1 is below the first.
  EXPECT_EQ(-1, GraphFilter(g, kFilterKinds));
  EXPECT_EQ(-1, GraphFilter(g, -1));
  EXPECT_EQ(-1, GraphFilter(g, kFilterBrightClip, 3, 128, 0, 0, 0)) << "comparison 3";
  EXPECT_EQ(-1, GraphFilter(g + 1, kFilterInvert));
  EXPECT_EQ(-1, GraphFilter(-1, kFilterInvert));
  // The blend kind kBlendFilterKinds is out of range.
  EXPECT_EQ(-1, GraphFilterBlt(1, g, blend, g, 255, kBlendFilterKinds, 0, 0, kW, kH, 0, 0, 1, 0, 0));
  EXPECT_EQ(-1, GraphFilterBlt(1, g, -1, g, 255, kBlendFilterNormal, 0, 0, kW, kH, 0, 0, 1, 0, 0)) << "no blend graphic";
  // Left and right are both 10, so the rectangle has no width.
  EXPECT_EQ(-1, GraphFilterRectBlt(g, g, 10, 0, 10, kH, 0, 0, kFilterInvert)) << "empty rectangle";
  // Top 20 is below bottom 10.
  EXPECT_EQ(-1, GraphFilterRectBlt(g, g, 0, 20, kW, 10, 0, 0, kFilterInvert)) << "inverted rectangle";
  EXPECT_EQ(0, GraphFilter(g, kFilterBrightClip, kFilterCompareGreater, 128, 0, 0, 0));
}

// What lies outside the source is cut away, and what the destination cannot
// hold cuts the source; nothing left is success with nothing drawn. On both
// roads.
TEST_F(Filters, ClippingCutsSourceAndDestinationTogether) {
  // Pass 0 uses the shader road and pass 1 the software road.
  for (int software = 0; software < 2; ++software) {
    SCOPED_TRACE(software ? "software road" : "shader road");
    // The road choice is global state, so it is set back to the shader road at the end for later
    // tests.
    SetFilterSoftwareRoadForTest(software);
    const int source = Picture(Noise(3, false), false);
    const int dest = Drawable(kW, kH);
    const std::vector<uint32_t> before = Read(dest, kW, kH);
    // The source rectangle lies wholly right of the 64-wide source. The call still succeeds and
    // draws nothing.
    EXPECT_EQ(0, GraphFilterRectBlt(source, dest, kW + 5, 0, kW + 20, kH, 0, 0, kFilterInvert));
    EXPECT_EQ(before, Read(dest, kW, kH)) << "a rectangle outside the source draws nothing";
    // A destination at x = -10 cuts 10 columns off the source's left.
    ASSERT_EQ(0, GraphFilterRectBlt(source, dest, 0, 0, 20, 10, -10, 0, kFilterInvert));
    const std::vector<uint32_t> src = Read(source, kW, kH);
    const std::vector<uint32_t> out = Read(dest, kW, kH);
    // Only RGB is compared because invert keeps alpha, while ~ would flip it too. Source (10, 0)
    // goes to (0, 0), and source (19, 9) to (9, 9).
    EXPECT_EQ((~src[10]) & 0xFFFFFF, out[0] & 0xFFFFFF);
    EXPECT_EQ((~src[19 + 9 * kW]) & 0xFFFFFF, out[9 + 9 * kW] & 0xFFFFFF);
    EXPECT_EQ(before[10], out[10]) << "only 10 columns were left";
    // A source left of 0 moves the destination right by as much.
    ASSERT_EQ(0, GraphFilterRectBlt(source, dest, -4, 20, 6, 22, 30, 20, kFilterInvert));
    const std::vector<uint32_t> moved = Read(dest, kW, kH);
    EXPECT_EQ((~src[20 * kW]) & 0xFFFFFF, moved[20 * kW + 34] & 0xFFFFFF);
    // Column 33 keeps what the previous blit left there.
    EXPECT_EQ(out[20 * kW + 33], moved[20 * kW + 33]) << "nothing left of the moved column";
  }
  SetFilterSoftwareRoadForTest(0);
}

TEST_F(Filters, DownScaleDivisorsRoundUp) {
  const int source = Picture(Noise(4, false), false);
  const int dest = Drawable(kW, kH);
  const std::vector<uint32_t> before = Read(dest, kW, kH);
  // Divisor 3 works as 4: a 64 x 32 source fills 16 x 8.
  ASSERT_EQ(0, GraphFilterRectBlt(source, dest, 0, 0, kW, kH, 0, 0, kFilterDownScale, 3));
  const std::vector<uint32_t> out = Read(dest, kW, kH);
  EXPECT_NE(before[15 + 7 * kW], out[15 + 7 * kW]);
  EXPECT_EQ(before[16], out[16]);
  EXPECT_EQ(before[8 * kW], out[8 * kW]);
}

TEST_F(Filters, ShaderRoadsGiveTheSoftwareRoadsPixels) {
  // Tolerance 0: the shader road must match the software road exactly.
  Check("invert", 0, [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterInvert); },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftInvert(s, d); });
  // The integer offsets map to n / 510, so an argument of 255 is an offset of 0.5.
  Check("mono", 0, [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterMono, 60, -90); },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftMono(s, d, 60.0f / 510.0f, -90.0f / 510.0f); });
  Check("premultiplied", 0,
        [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterPremultipliedAlpha); },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftPremultipliedAlpha(s, d); });
  Check("two colours", 0,
        [](int s, int d) {
          // Each colour's alpha argument (200, then 40) becomes the top byte in the software
          // colours: 0xC8 and 0x28.
          return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterTwoColor, 100, static_cast<int>(GetColor(10, 20, 30)),
                                    200, static_cast<int>(GetColor(240, 230, 220)), 40);
        },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) {
          SoftTwoColor(s, d, 100.0f / 255.0f, 0xC80A141E, 0x28F0E6DC);
        });
  Check("bright clip", 0,
        [](int s, int d) {
          // kFilterCompareLess matches the software comparison 0, and alpha argument 77 gives
          // 0x4D.
          return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterBrightClip, kFilterCompareLess, 90, 1,
                                    static_cast<int>(GetColor(1, 2, 3)), 77);
        },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftBrightClip(s, d, 0, 90.0f / 255.0f, 1, 0x4D010203); });
  for (int lock = 0; lock < 2; ++lock) {
    Check(lock ? "hue lock" : "hsb", 0,
          [lock](int s, int d) {
            // Hue 100 degrees, saturation -80 and brightness 40; the software side divides the
            // last two by 255.
            return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterHsb, lock, 100, -80, 40);
          },
          [lock](const FILTERPIXELS& s, const FILTERPIXELS& d) {
            const float hue = (lock ? 100.0f / 360.0f : 100.0f / 360.0f) * 6.0f;
            // 100 degrees is 1.667 sixths of a turn, below 3, so min leaves the hue unchanged
            // here.
            SoftHsb(s, d, lock, lock ? hue : std::min(hue, 3.0f), -80.0f / 255.0f, 40.0f / 255.0f);
          });
  }
  uint8_t table[256];
  // The table is built once and captured by reference. Gamma 1.7 matches the call's 170, taken as
  // hundredths.
  MakeLevelTable(1.7f, table);
  Check("level", 0,
        [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterLevel, 30, 200, 170, 10, 240); },
        [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftLevel(s, d, 30, 200, 10, 240, table); });
  // Minimum equal to maximum makes a step. Gamma 100 pairs with the linear table.
  Check("level step", 0,
        [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterLevel, 120, 120, 100, 0, 255); },
        [&](const FILTERPIXELS& s, const FILTERPIXELS& d) {
          uint8_t linear[256];
          MakeLevelTable(1.0f, linear);
          SoftLevel(s, d, 120, 120, 0, 255, linear);
        });
  // The destination is a quarter of the size in each direction, and rounding allows a difference
  // of 1.
  Check("down scale", 1,
        [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterDownScale, 4); },
        [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftDownScale(s, d, 4); }, kW / 4, kH / 4);
  // Strength 250 pairs with 2.5. The software side runs pass 0 along rows, as the single-line test
  // shows, into a buffer, then pass 1 on that buffer. Tolerance 3 covers the shader's rounding.
  for (int width : {8, 16, 32}) {
    Check("gauss", 3,
          [width](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterGauss, width, 250); },
          [width](const FILTERPIXELS& s, const FILTERPIXELS& d) {
            std::vector<uint8_t> between(static_cast<size_t>(kW) * kH * 4);
            const FILTERPIXELS mid{kW, kH, kW * 4, between.data()};
            SoftGauss(s, mid, width, 2.5f, 0);
            SoftGauss(mid, d, width, 2.5f, 1);
          });
  }
}

// Graphics of several textures (a 32-pixel texture limit cuts the 64 x 32
// graphics in two) on both roads: the source, the destination, the blend
// graphic and the gradient are each read across their textures.
TEST_F(Filters, GraphicsOfSeveralTexturesOnBothRoads) {
  // A 32-pixel limit splits each 64-wide graphic into pieces; it is reset to 0 at the end.
  DrawSettings.create.maxTextureSize = 32;
  const int blend = Picture(Noise(12, true), true);
  TestPicture ramp{200, 1, {}};
  // Green rises with x while blue falls, so every entry of the gradient table differs.
  for (int x = 0; x < 200; ++x) ramp.pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x) << 8) | (199u - x));
  const int gradient = Picture(ramp, false);
  ASSERT_GE(blend, 0);
  ASSERT_GE(gradient, 0);
  // This confirms the blend graphic really spans more than one texture.
  ASSERT_GT(GetGraphRecord(blend, 0)->pieceCount, 1);
  std::vector<uint8_t> blendBytes = AsBytes(Read(blend, kW, kH));
  const FILTERPIXELS blendPixels{kW, kH, kW * 4, blendBytes.data()};
  std::vector<uint8_t> rampBytes = AsBytes(Read(gradient, 200, 1));
  uint32_t table[256];
  // The table comes from the ramp as read back, the same pixels the device samples.
  MakeGradientTable(FILTERPIXELS{200, 1, 200 * 4, rampBytes.data()}, 0, table);
  for (int software = 0; software < 2; ++software) {
    SetFilterSoftwareRoadForTest(software);
    const char* road = software ? " (software)" : " (shaders)";
    Check((std::string("invert") + road).c_str(), 0,
          [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterInvert); },
          [](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftInvert(s, d); });
    // The software road must be exact; the shader road may differ by 3.
    Check((std::string("gauss") + road).c_str(), software ? 0 : 3,
          [](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterGauss, 16, 250); },
          [](const FILTERPIXELS& s, const FILTERPIXELS& d) {
            std::vector<uint8_t> between(static_cast<size_t>(kW) * kH * 4);
            const FILTERPIXELS mid{kW, kH, kW * 4, between.data()};
            SoftGauss(s, mid, 16, 2.5f, 0);
            SoftGauss(mid, d, 16, 2.5f, 1);
          });
    // The integer 200 is the ratio that the software side gives as 200 / 255.
    Check((std::string("multiply") + road).c_str(), 0,
          [&](int s, int d) { return GraphBlendRectBlt(s, blend, d, 0, 0, kW, kH, 0, 0, 0, 0, 200, kBlendFilterMultiple); },
          [&](const FILTERPIXELS& s, const FILTERPIXELS& d) {
            SoftBlend(s, blendPixels, d, kBlendFilterMultiple, 200.0f / 255.0f);
          });
    Check((std::string("gradient") + road).c_str(), 0,
          [&](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterGradientMap, gradient, 0); },
          [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftGradientMap(s, d, table); });
  }
  SetFilterSoftwareRoadForTest(0);
  DrawSettings.create.maxTextureSize = 0;
}

// In place: the HSB filter's two passes on a drawable graphic (straight
// into it, the self-test having passed), the blur on a plain one (through
// work textures and back). Drawing batched for the graphic that is the draw
// screen is drawn before the filter reads it.
TEST_F(Filters, InPlaceOnTheGraphicItself) {
  const int picture = Picture(Noise(5, true), true);
  const int target = Drawable(kW, kH);
  ASSERT_GE(picture, 0);
  ASSERT_GE(target, 0);
  ASSERT_EQ(0, SetDrawScreen(target));
  SetDrawBlendMode(0, 255);
  // Blend mode 0 with 255 copies the picture in, then the box is drawn over it.
  DrawGraph(0, 0, picture, 0);
  DrawBox(4, 4, 12, 12, GetColor(200, 40, 10), 1);
  // Not flushed yet: the filter must see the box.
  ASSERT_EQ(0, GraphFilter(target, kFilterInvert));
  std::vector<uint32_t> inverted = Read(target, kW, kH);
  // The box colour (200, 40, 10) inverted is (55, 215, 245).
  EXPECT_EQ(0x37D7F5u, inverted[6 * kW + 6] & 0xFFFFFF) << "the box, inverted";
  std::vector<uint8_t> before = AsBytes(inverted);
  // Hue 60 degrees, saturation 30 / 255 and brightness -20 / 255; every pixel must match exactly.
  ASSERT_EQ(0, GraphFilter(target, kFilterHsb, 0, 60, 30, -20));
  const std::vector<uint32_t> turned = Read(target, kW, kH);
  std::vector<uint8_t> expected(before.size());
  SoftHsb(FILTERPIXELS{kW, kH, kW * 4, before.data()}, FILTERPIXELS{kW, kH, kW * 4, expected.data()}, 0,
          60.0f / 360.0f * 6.0f, 30.0f / 255.0f, -20.0f / 255.0f);
  for (size_t i = 0; i < turned.size(); ++i) {
    ASSERT_EQ(Pixel(expected, i), turned[i]) << "pixel " << i;
  }
  // The back screen is restored before the second part, so the blur target is not the draw screen.
  SetDrawScreen(kDrawScreenBack);

  const int plain = Picture(Noise(6, false), false);
  std::vector<uint8_t> original = AsBytes(Read(plain, kW, kH));
  // Strength 300 corresponds to 3.0 on the software side.
  ASSERT_EQ(0, GraphFilter(plain, kFilterGauss, 16, 300));
  const std::vector<uint32_t> blurred = Read(plain, kW, kH);
  std::vector<uint8_t> mid(original.size());
  std::vector<uint8_t> soft(original.size());
  SoftGauss(FILTERPIXELS{kW, kH, kW * 4, original.data()}, FILTERPIXELS{kW, kH, kW * 4, mid.data()}, 16, 3.0f, 0);
  SoftGauss(FILTERPIXELS{kW, kH, kW * 4, mid.data()}, FILTERPIXELS{kW, kH, kW * 4, soft.data()}, 16, 3.0f, 1);
  for (size_t i = 0; i < blurred.size(); ++i) {
    // Alpha is set opaque on both sides, so only the colour channels are compared.
    ASSERT_LE(Worst(Pixel(soft, i) | 0xFF000000u, blurred[i] | 0xFF000000u), 3) << "pixel " << i;
  }
}

// A pass that reads its destination other than texel for texel must not
// draw straight into it: a blend graphic that is also the destination, read
// eight pixels to the left of where the result goes, and a down-scaling in
// place. On both roads.
TEST_F(Filters, WritingIntoAGraphicThePassAlsoReads) {
  const int picture = Picture(Noise(21, true), true);
  const int filler = Picture(Noise(22, true), true);
  ASSERT_GE(picture, 0);
  ASSERT_GE(filler, 0);
  std::vector<uint8_t> source = AsBytes(Read(picture, kW, kH));
  for (int software = 0; software < 2; ++software) {
    SCOPED_TRACE(software ? "software road" : "shader road");
    SetFilterSoftwareRoadForTest(software);
    const int target = Drawable(kW, kH);
    ASSERT_GE(target, 0);
    // Fills the target with known content derived from a second picture.
    ASSERT_EQ(0, GraphFilterRectBlt(filler, target, 0, 0, kW, kH, 0, 0, kFilterPremultipliedAlpha));
    std::vector<uint8_t> before = AsBytes(Read(target, kW, kH));
    // The source comes from column 8 on, the blend is read from column 0 of the target, and the
    // result goes to column 8 of the same target.
    ASSERT_EQ(0, GraphBlendRectBlt(picture, target, target, 8, 0, kW, kH, 0, 0, 8, 0, 255, kBlendFilterMultiple));
    std::vector<uint8_t> expected = before;
    // The blend reads `before`, the target as it was before the call, so a pass writing straight
    // into the target would read its own results. Each view is kW - 8 wide with the full pitch.
    SoftBlend(FILTERPIXELS{kW - 8, kH, kW * 4, source.data() + 8 * 4}, FILTERPIXELS{kW - 8, kH, kW * 4, before.data()},
              FILTERPIXELS{kW - 8, kH, kW * 4, expected.data() + 8 * 4}, kBlendFilterMultiple, 1.0f);
    std::vector<uint32_t> got = Read(target, kW, kH);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(Pixel(expected, i), got[i]) << "blend, pixel " << i;

    before = AsBytes(got);
    ASSERT_EQ(0, GraphFilter(target, kFilterDownScale, 2));
    expected = before;
    // The software result fills the top-left 32 x 16 of a copy at full pitch, and the rest keeps
    // the earlier pixels. Tolerance 1 allows for rounding.
    SoftDownScale(FILTERPIXELS{kW, kH, kW * 4, before.data()}, FILTERPIXELS{kW / 2, kH / 2, kW * 4, expected.data()}, 2);
    got = Read(target, kW, kH);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_LE(Worst(Pixel(expected, i), got[i]), 1) << "down-scale, pixel " << i;
    DeleteGraph(target);
  }
}

// A picture and eight filters of it on the screen, kept as a screenshot to
// look at: blur, hue, monotone, inverse, level, gradient map, down-scale and
// an overlay blend.
TEST_F(Filters, ShowcaseScreenshot) {
  TestPicture photo{kW, kH, {}};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The ring is the disc of squared distance under 120 around (32, 16), a radius of about 11
      // pixels.
      const bool ring = (x - 32) * (x - 32) + (y - 16) * (y - 16) < 120;
      photo.pixels.push_back(ring ? 0xFFF0C020u : (0xFF000000u | (x * 4u << 16) | (y * 8u << 8) | (255u - x * 4u)));
    }
  }
  const int picture = Picture(photo, false);
  TestPicture ramp{256, 1, {}};
  // Red rises and blue falls along the 256 entries.
  for (int x = 0; x < 256; ++x) ramp.pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(255 - x) << 0));
  const int gradient = Picture(ramp, false);
  ASSERT_GE(picture, 0);
  ASSERT_GE(gradient, 0);
  // Slot 0 is a placeholder because cell 0 shows the picture itself. Cell 7 is half size for the
  // down-scale.
  const int cells[9] = {-1, Drawable(kW, kH), Drawable(kW, kH), Drawable(kW, kH), Drawable(kW, kH),
                        Drawable(kW, kH), Drawable(kW, kH), Drawable(kW / 2, kH / 2), Drawable(kW, kH)};
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[1], 0, 0, kW, kH, 0, 0, kFilterGauss, 16, 400));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[2], 0, 0, kW, kH, 0, 0, kFilterHsb, 0, 120, 0, 0));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[3], 0, 0, kW, kH, 0, 0, kFilterMono, -100, 60));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[4], 0, 0, kW, kH, 0, 0, kFilterInvert));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[5], 0, 0, kW, kH, 0, 0, kFilterLevel, 40, 200, 60, 0, 255));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[6], 0, 0, kW, kH, 0, 0, kFilterGradientMap, gradient, 0));
  EXPECT_EQ(0, GraphFilterRectBlt(picture, cells[7], 0, 0, kW, kH, 0, 0, kFilterDownScale, 2));
  // The overlay blends the picture with the inverted cell 4.
  EXPECT_EQ(0, GraphBlendRectBlt(picture, cells[4], cells[8], 0, 0, kW, kH, 0, 0, 0, 0, 255, kBlendFilterOverlay));
  SetDrawScreen(kDrawScreenBack);
  ClearDrawScreen(nullptr);
  for (int i = 0; i < 9; ++i) {
    // A 3 x 3 grid with an 8-pixel margin, stepping kW + 8 = 72 across and kH + 8 = 40 down.
    const int x = (i % 3) * (kW + 8) + 8;
    const int y = (i / 3) * (kH + 8) + 8;
    DrawGraph(x, y, i == 0 ? picture : cells[i], 0);
  }
  const std::vector<uint32_t> screen = Screen();
  EXPECT_TRUE(SaveScreenshot("filters.png", screen, kShaderScreenW, kShaderScreenH));
  // The inverse turned the ring blue.
  EXPECT_EQ(0x0F3FDFu, screen[(48 + 16) * kShaderScreenW + 80 + 32] & 0xFFFFFF) << "the inverted ring (cell 4)";
}

TEST_F(Filters, GradientMapShaderRoad) {
  TestPicture gradient{300, 2, {}};
  for (int y = 0; y < 2; ++y) {
    // Both rows are the same: alpha 0x80, red rising from 0 to 255 over 300 columns, and green
    // 0x30.
    for (int x = 0; x < 300; ++x) gradient.pixels.push_back(0x80000000u | (static_cast<uint32_t>(x * 255 / 299) << 16) | 0x3000u);
  }
  const int map = Picture(gradient, true);
  ASSERT_GE(map, 0);
  // Only the first row is read, and it builds the software table.
  std::vector<uint8_t> row = AsBytes(Read(map, 300, 1));
  for (int reverse = 0; reverse < 2; ++reverse) {
    uint32_t table[256];
    MakeGradientTable(FILTERPIXELS{300, 1, 300 * 4, row.data()}, reverse, table);
    Check(reverse ? "gradient reversed" : "gradient", 0,
          [&](int s, int d) { return GraphFilterRectBlt(s, d, 0, 0, kW, kH, 0, 0, kFilterGradientMap, map, reverse); },
          [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftGradientMap(s, d, table); });
  }
}

TEST_F(Filters, BlendShaderRoadsGiveTheSoftwareRoadsPixels) {
  const int blend = Picture(Noise(11, true), true);
  ASSERT_GE(blend, 0);
  std::vector<uint8_t> blendBytes = AsBytes(Read(blend, kW, kH));
  const FILTERPIXELS blendPixels{kW, kH, kW * 4, blendBytes.data()};
  for (int kind = 0; kind < kBlendFilterKinds; ++kind) {
    // These three kinds are skipped here; the channel mix is checked below with its own arguments.
    if (kind == kBlendFilterRGBAMix || kind == kBlendFilterNormalAlphaCh || kind == kBlendFilterAddAlphaCh) continue;
    char what[32];
    std::snprintf(what, sizeof what, "blend kind %d", kind);
    // Soft light may differ by 1. The integer ratio 170 pairs with 170 / 255.
    Check(what, kind == kBlendFilterSoftLight ? 1 : 0,
          [&](int s, int d) { return GraphBlendRectBlt(s, blend, d, 0, 0, kW, kH, 0, 0, 0, 0, 170, kind); },
          [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftBlend(s, blendPixels, d, kind, 170.0f / 255.0f); });
  }
  // The channel mix through the table shaders, the one-channel shaders, the
  // colour-and-alpha shaders and the general one.
  const int selections[][4] = {{2, 1, 0, 3}, {4, 5, 6, 7}, {1, 1, 1, 6}, {0, 1, 2, 7}, {3, 6, 1, 4}, {9, 0, 5, 2}};
  // The four selections are red, green, blue and alpha. Codes 0-3 pick the source's red, green,
  // blue and alpha, 4-7 the blend's, and 9 gives 0. For example, {2, 1, 0, 3} swaps the source's
  // red and blue.
  for (const auto& select : selections) {
    char what[48];
    std::snprintf(what, sizeof what, "mix %d %d %d %d", select[0], select[1], select[2], select[3]);
    Check(what, 0,
          [&](int s, int d) {
            return GraphBlendRectBlt(s, blend, d, 0, 0, kW, kH, 0, 0, 0, 0, 255, kBlendFilterRGBAMix, select[0],
                                     select[1], select[2], select[3]);
          },
          [&](const FILTERPIXELS& s, const FILTERPIXELS& d) { SoftRGBAMix(s, blendPixels, d, select); });
  }
}

}  // namespace
