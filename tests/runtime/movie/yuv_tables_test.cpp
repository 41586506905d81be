// The decoder's YUV tables, every entry against the rule written out here,
// and the pictures the 4:2:0 conversion makes of known colours.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/movie/theora_decoder.h"
#include "runtime/movie/yuv_tables.h"

namespace {

TEST(YuvTables, EveryEntryFollowsItsRule) {
  InitYuvTables();
  for (int v = -512; v <= 767; ++v) {
    const int expected = v < 0 ? 0 : (v > 254 ? 255 : v);
    ASSERT_EQ(expected, YuvClamp(v)) << v;
  }
  for (int i = 0; i < 256; ++i) {
    const double c = i - 128.0;
    ASSERT_EQ(static_cast<int>(1.1639404296875 * 16384 * (i - 16)), YuvTables.y[i]) << i;
    ASSERT_EQ(static_cast<int>(1.595947265625 * 16384 * c), YuvTables.redV[i]) << i;
    ASSERT_EQ(static_cast<int>(-0.3909912109375 * 16384 * c), YuvTables.greenU[i]) << i;
    ASSERT_EQ(static_cast<int>(-0.81298828125 * 16384 * c) + 1024, YuvTables.greenV[i]) << i;
    ASSERT_EQ(static_cast<int>(2.0179443359375 * 16384 * c), YuvTables.blueU[i]) << i;
  }
}

// A 2 x 2 frame of one colour through the integer conversion.
void ExpectConverted(int y, int u, int v, int red, int green, int blue) {
  InitYuvTables();
  uint8_t ys[4];
  std::memset(ys, y, sizeof(ys));
  uint8_t us[1] = {static_cast<uint8_t>(u)};
  uint8_t vs[1] = {static_cast<uint8_t>(v)};
  THEORASTOCKFRAME frame;
  frame.y = ys;
  frame.u = us;
  frame.v = vs;
  frame.yWidth = frame.yHeight = frame.yStride = 2;
  frame.uvWidth = frame.uvHeight = frame.uvStride = 1;
  BASEIMAGE image = {};
  ASSERT_EQ(0, CreateXRGB8ColorBaseImage(2, 2, &image));
  ConvertTheoraFrameToImage(&frame, &image);
  for (int p = 0; p < 4; ++p) {
    const uint8_t* px = static_cast<const uint8_t*>(image.Pixels) + (p / 2) * image.Pitch + (p % 2) * 4;
    EXPECT_EQ(blue, px[0]) << y << "," << u << "," << v;
    EXPECT_EQ(green, px[1]);
    EXPECT_EQ(red, px[2]);
    EXPECT_EQ(255, px[3]);
  }
  ReleaseBaseImage(&image);
}

TEST(YuvTables, FourTwoZeroConversionOfKnownColours) {
  // Studio-range red, white and black; the tables truncate toward zero.
  ExpectConverted(81, 90, 240, 254, 0, 0);
  ExpectConverted(235, 128, 128, 254, 254, 254);
  ExpectConverted(16, 128, 128, 0, 0, 0);
}

}  // namespace
