#include <gtest/gtest.h>

#include <vector>

#include "runtime/image/image_api.h"

namespace {

// A 32-bit picture held by the test (no allocator needed).
struct Picture {
  std::vector<uint8_t> bytes;
  BASEIMAGE image{};
  Picture(int width, int height) : bytes(static_cast<size_t>(width) * height * 4, 0xCD) {
    CreateXRGB8ColorData(&image.ColorData);
    image.Width = width;
    image.Height = height;
    image.Pitch = width * 4;
    image.Pixels = bytes.data();
  }
  // blue, green, red, alpha of (x, y)
  std::vector<int> At(int x, int y) const {
    const uint8_t* p = &bytes[(static_cast<size_t>(y) * image.Width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

using Bgra = std::vector<int>;

TEST(YuvConvert, ValuesOfOneSample) {
  struct Case {
    int y, u, v;
    Bgra want;
  } cases[] = {
      {255, 128, 128, {255, 255, 255, 255}}, {0, 128, 128, {0, 0, 0, 255}},
      {128, 128, 255, {128, 37, 255, 255}},  {16, 128, 128, {16, 16, 16, 255}},
      {0, 0, 0, {0, 135, 0, 255}},           {100, 200, 60, {227, 123, 4, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
    // The same sample through every layout: a 4 x 2 frame of one colour.
    uint8_t y = static_cast<uint8_t>(c.y), u = static_cast<uint8_t>(c.u), v = static_cast<uint8_t>(c.v);
    std::vector<uint8_t> yLayer(8, y);
    auto withChroma = [&](std::vector<uint8_t> chroma) {
      std::vector<uint8_t> f = yLayer;
      f.insert(f.end(), chroma.begin(), chroma.end());
      return f;
    };
    std::vector<std::pair<int (*)(const void*, int, int, BASEIMAGE*), std::vector<uint8_t>>> layouts = {
        {ConvertYV12ToRGB, withChroma({v, v, u, u})},
        {ConvertNV12ToRGB, withChroma({u, v, u, v})},
        {ConvertNV11ToRGB, withChroma({u, v, u, v})},
        {ConvertYUY2ToRGB, {y, u, y, v, y, u, y, v, y, u, y, v, y, u, y, v}},
        {ConvertUYVYToRGB, {u, y, v, y, u, y, v, y, u, y, v, y, u, y, v, y}},
        {ConvertYVYUToRGB, {y, v, y, u, y, v, y, u, y, v, y, u, y, v, y, u}},
    };
    for (size_t k = 0; k < layouts.size(); ++k) {
      Picture pic(4, 2);
      EXPECT_EQ(layouts[k].first(layouts[k].second.data(), 4, 2, &pic.image), 0);
      for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 4; ++px) EXPECT_EQ(pic.At(px, py), c.want) << "layout " << k << " at " << px;
    }
  }
}

TEST(YuvConvert, ChromaPlacementPerLayout) {
  // Left and right chroma samples differ: grey on the left, blue-ish on the
  // right (U 255 raises blue to 255 at Y 128).
  Bgra grey = {128, 128, 128, 255};
  Bgra blue = {255, 84, 128, 255};
  std::vector<uint8_t> yuy2 = {128, 128, 128, 128, 128, 255, 128, 128};
  Picture pic(4, 1);
  ConvertYUY2ToRGB(yuy2.data(), 4, 1, &pic.image);
  EXPECT_EQ(pic.At(1, 0), grey);
  EXPECT_EQ(pic.At(2, 0), blue);

  // YV12: the V layer comes before the U layer.
  std::vector<uint8_t> yv12(16, 128);
  yv12.insert(yv12.end(), {128, 128, 128, 128});  // V
  yv12.insert(yv12.end(), {128, 255, 128, 128});  // U: top-right sample
  Picture quad(4, 4);
  ConvertYV12ToRGB(yv12.data(), 4, 4, &quad.image);
  EXPECT_EQ(quad.At(1, 1), grey);
  EXPECT_EQ(quad.At(2, 0), blue);
  EXPECT_EQ(quad.At(3, 1), blue);
  EXPECT_EQ(quad.At(2, 2), grey);
}

TEST(YuvConvert, OddEdgesAreNotWritten) {
  std::vector<uint8_t> yv12(9 + 1 + 1, 200);
  Picture pic(3, 3);
  ConvertYV12ToRGB(yv12.data(), 3, 3, &pic.image);
  EXPECT_EQ(pic.At(1, 1)[3], 255);
  EXPECT_EQ(pic.At(2, 0), (Bgra{0xCD, 0xCD, 0xCD, 0xCD}));
  EXPECT_EQ(pic.At(0, 2), (Bgra{0xCD, 0xCD, 0xCD, 0xCD}));

  // NV11 writes whole groups of four: a 6-pixel row leaves the last two.
  std::vector<uint8_t> nv11(6 + 3, 128);
  Picture row(6, 1);
  ConvertNV11ToRGB(nv11.data(), 6, 1, &row.image);
  EXPECT_EQ(row.At(3, 0)[3], 255);
  EXPECT_EQ(row.At(4, 0)[3], 0xCD);
}

TEST(YuvConvert, WritesOnlyWhatFitsTheImage) {
  // A 4 x 2 frame into a 2 x 1 picture: the rest is dropped, not written
  // past the pixel block.
  std::vector<uint8_t> yuy2(16, 128);
  Picture small(2, 1);
  EXPECT_EQ(ConvertYUY2ToRGB(yuy2.data(), 4, 2, &small.image), 0);
  EXPECT_EQ(small.At(1, 0), (Bgra{128, 128, 128, 255}));
  // A picture that is not 32-bit is left alone.
  Picture other(2, 1);
  other.image.ColorData.PixelByte = 3;
  ConvertYUY2ToRGB(yuy2.data(), 2, 1, &other.image);
  EXPECT_EQ(other.At(0, 0)[0], 0xCD);
}

}  // namespace
