// The drawing calls on the software screen, when no device can be made.
#include "runtime/graphics/draw_area.h"
#include "runtime/softrender/memimg.h"
#include "tests/support/draw_fixture.h"

namespace {

class SoftwareDrawTest : public DrawFixture {
 protected:
  // Device creations are set to fail before the fixture's SetUp starts graphics, so the start
  // falls back to the software screen; the assertion keeps the tests below from quietly checking
  // the device path.
  void SetUp() override {
    PlatformD3d9FailDeviceCreations(16);
    DrawFixture::SetUp();
    ASSERT_EQ(0, IsHardwareMode());
  }
};

// The filled box covers 10 to 19 on both axes and the outline box only the ring of (30, 30, 40,
// 40); the keyed DrawGraph leaves the background wherever the picture has magenta.
TEST_F(SoftwareDrawTest, BoxesAndKeyedGraphsLandOnTheSoftwareScreen) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  DrawBox(10, 10, 20, 20, GetColor(255, 0, 0), 1);
  DrawBox(30, 30, 40, 40, GetColor(255, 0, 0), 0);
  DrawGraph(40, 4, graph, 1);
  // Its left 20 exceeds its right 4, so the 8-texel picture is stretched to 16 pixels each way and
  // mirrored: pixel (4, 30) shows texel (7, 0) and (19, 45) shows (0, 7).
  DrawExtendGraph(20, 30, 4, 46, graph, 0);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0xFF0000u, At(s, 10, 10));
  EXPECT_EQ(0xFF0000u, At(s, 19, 19));
  EXPECT_EQ(kBackground, At(s, 20, 19));
  EXPECT_EQ(0xFF0000u, At(s, 39, 35));
  EXPECT_EQ(kBackground, At(s, 35, 35));
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      const uint32_t texel = PictureTexel(x, y);
      EXPECT_EQ(texel == kMagenta ? kBackground : texel, At(s, 40 + x, 4 + y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(PictureTexel(7, 0), At(s, 4, 30));  // mirrored by the unsorted rectangle
  EXPECT_EQ(PictureTexel(0, 7), At(s, 19, 45));
}

TEST_F(SoftwareDrawTest, PixelsLinesAndTriangles) { DrawAndCheckPixelsLinesAndTriangles(); }

TEST_F(SoftwareDrawTest, RectExtendDrawsStretchAPartOfTheGraph) { DrawAndCheckRectExtendGraph(); }

TEST_F(SoftwareDrawTest, PrimitivesDrawNothingAndClearFillsTheScreen) {
  const VERTEX2D v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {10, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                         {0, 10, 0, 1, 0xFFFFFFFF, 0, 0}};
  // On the software screen a primitive draw returns 0 but leaves the screen as it was.
  EXPECT_EQ(0, DrawPrimitive2D(v, 3, D3DPT_TRIANGLELIST, -5, 0));
  EXPECT_EQ(kBackground, At(Screen(), 1, 1));
  SetBackgroundColor(0, 0, 0);
  const RECT part = {0, 0, 4, 4};
  // Only the part's 0 to 3 square takes the new black background; pixel (4, 4) keeps the old one.
  ClearDrawScreen(&part);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0u, At(s, 3, 3));
  EXPECT_EQ(kBackground, At(s, 4, 4));
}

TEST_F(SoftwareDrawTest, MaskKeepsDrawingWhereTheMaskAllows) { DrawAndCheckMaskedBoxes(false); }

TEST_F(SoftwareDrawTest, BlendModesAndBrightnessOverAKnownBackground) {
  struct Case {
    int mode;
    int param;
    int bright;
    int expect[3];
  };
  // Source (200, 100, 50) over the background (100, 150, 200).
  const Case cases[] = {
      {0, 255, 255, {200, 100, 50}},
      {0, 255, 128, {100, 50, 25}},    // s x 128 / 255
      {1, 128, 255, {150, 125, 125}},  // d + (s - d) x 128 / 255
      {2, 128, 255, {200, 200, 225}},  // d + s x 128 / 255, saturating
      {3, 128, 255, {0, 100, 175}},    // d - s x 128 / 255, clamped at 0
      {3, 255, 255, {0, 50, 150}},
  };
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // Each case draws one box and a keyed graphic under its mode and brightness, then puts both back
  // to the defaults before reading, so every case starts the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " param " << c.param << " bright " << c.bright);
    ClearDrawScreen(nullptr);
    SetDrawBlendMode(c.mode, c.param);
    SetDrawBright(c.bright, c.bright, c.bright);
    DrawBox(4, 4, 12, 12, GetColor(200, 100, 50), 1);
    DrawGraph(20, 20, graph, 1);
    SetDrawBlendMode(0, 255);
    SetDrawBright(255, 255, 255);
    const std::vector<uint32_t> s = Screen();
    const uint32_t got = At(s, 7, 7);
    const int channels[3] = {static_cast<int>(got >> 16) & 0xFF, static_cast<int>(got >> 8) & 0xFF,
                             static_cast<int>(got) & 0xFF};
    // Each channel may sit two steps from the stated value; for example mode 1 at 128 gives red
    // 100 + 100 x 128 / 255 = 150.2.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.expect[k], channels[k], 2) << k;
    EXPECT_EQ(kBackground, At(s, 3, 3));
    EXPECT_EQ(kBackground, At(s, 12, 12));
    // The key texel stays out whatever the mode.
    EXPECT_EQ(kBackground, At(s, 22, 23));
  }
}

}  // namespace
