// The drawing calls on the software screen, when no device can be made.
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/mask.h"
#include "runtime/softrender/memimg.h"
#include "tests/runtime/graphics/draw_fixture.h"

namespace {

class SoftwareDrawTest : public DrawFixture {
 protected:
  void SetUp() override {
    PlatformD3d9FailDeviceCreations(16);
    DrawFixture::SetUp();
    ASSERT_EQ(0, IsHardwareMode());
  }
};

TEST_F(SoftwareDrawTest, BoxesAndKeyedGraphsLandOnTheSoftwareScreen) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  DrawBox(10, 10, 20, 20, GetColor(255, 0, 0), 1);
  DrawBox(30, 30, 40, 40, GetColor(255, 0, 0), 0);
  DrawGraph(40, 4, graph, 1);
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

TEST_F(SoftwareDrawTest, PrimitivesDrawNothingAndClearFillsTheScreen) {
  const VERTEX2D v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {10, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                         {0, 10, 0, 1, 0xFFFFFFFF, 0, 0}};
  EXPECT_EQ(0, DrawPrimitive2D(v, 3, D3DPT_TRIANGLELIST, -5, 0));
  EXPECT_EQ(kBackground, At(Screen(), 1, 1));
  SetBackgroundColor(0, 0, 0);
  const RECT part = {0, 0, 4, 4};
  ClearDrawScreen(&part);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0u, At(s, 3, 3));
  EXPECT_EQ(kBackground, At(s, 4, 4));
}

TEST_F(SoftwareDrawTest, MaskKeepsDrawingWhereTheMaskAllows) {
  ASSERT_EQ(0, CreateMaskScreen(1));
  int pitch = 0;
  uint8_t* mask = GetMaskBuffer(&pitch);
  ASSERT_NE(nullptr, mask);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 20; x < kScreenW; ++x) mask[y * pitch + x] = 1;
  }
  ASSERT_EQ(0, SetMaskEnable(1));
  DrawBox(10, 10, 30, 20, GetColor(255, 0, 0), 1);
  SetMaskEnable(0);
  std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0xFF0000u, At(s, 15, 15));
  EXPECT_EQ(kBackground, At(s, 25, 15));
  SetMaskReverseEffectFlag(1);
  SetMaskEnable(1);
  DrawBox(10, 30, 30, 40, GetColor(0, 0, 255), 1);
  SetMaskEnable(0);
  SetMaskReverseEffectFlag(0);
  s = Screen();
  EXPECT_EQ(kBackground, At(s, 15, 35));
  EXPECT_EQ(0x0000FFu, At(s, 25, 35));
}

}  // namespace
