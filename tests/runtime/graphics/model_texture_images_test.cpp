// The pictures of a model's material texture as the device restore makes
// them.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/graphics/device_restore.h"
#include "runtime/image/image_api.h"
#include "tests/support/draw_fixture.h"

namespace {

class ModelTextureImagesTest : public DrawFixture {
 protected:
  // A w x h picture whose red channel is red(x, y) (green and blue 0).
  template <typename Red>
  std::string WritePicture(const char* name, int w, int h, Red red) {
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        spec.rows.push_back(static_cast<uint8_t>(red(x, y)));
        spec.rows.push_back(0);
        spec.rows.push_back(0);
      }
    }
    const std::vector<uint8_t> png = EncodePng(spec);
    std::ofstream(directory_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return directory_.DosPath() + "\\" + name;
  }
  static int Red(BASEIMAGE* image, int x, int y) {
    int r = 0;
    int g = 0;
    int b = 0;
    GetPixelBaseImage(image, x, y, &r, &g, &b, nullptr);
    return r;
  }
};

TEST_F(ModelTextureImagesTest, ColourAndAlphaComeOutAsPowersOfTwoOfOneSize) {
  const std::string colour = WritePicture("colour.png", 6, 4, [](int x, int) { return x < 3 ? 255 : 0; });
  const std::string alpha = WritePicture("alpha.png", 16, 16, [](int, int y) { return y * 16; });
  BASEIMAGE c = {};
  BASEIMAGE a = {};
  ASSERT_EQ(0, LoadModelTextureImages(&c, &a, colour.c_str(), 0, alpha.c_str(), 0, 0, 1.0f, 0));
  // 6 x 4 -> 8 x 4, which fits inside the alpha picture and so grows to it.
  EXPECT_EQ(16, c.Width);
  EXPECT_EQ(16, c.Height);
  EXPECT_EQ(16, a.Width);
  EXPECT_NEAR(255, Red(&c, 0, 0), 4);  // two bilinear scalings
  EXPECT_NEAR(0, Red(&c, 15, 0), 4);
  ReleaseBaseImage(&c);
  ReleaseBaseImage(&a);

  // Without a colour file: white of the alpha picture's size; flip turns
  // the alpha picture upside down.
  ASSERT_EQ(0, LoadModelTextureImages(&c, &a, nullptr, 0, alpha.c_str(), 0, 0, 1.0f, 1));
  EXPECT_EQ(16, c.Width);
  EXPECT_EQ(255, Red(&c, 5, 5));
  EXPECT_EQ(15 * 16, Red(&a, 0, 0));
  ReleaseBaseImage(&c);
  ReleaseBaseImage(&a);

  const std::string missing = directory_.DosPath() + "\\missing.png";
  EXPECT_EQ(-1, LoadModelTextureImages(&c, &a, colour.c_str(), 0, missing.c_str(), 0, 0, 1.0f, 0));
  EXPECT_EQ(nullptr, c.Pixels);
  EXPECT_EQ(-1, LoadModelTextureImages(&c, &a, colour.c_str(), -1, nullptr, 0, 0, 1.0f, 0));
  EXPECT_EQ(-1, LoadModelTextureImages(&c, &a, nullptr, 0, "", 0, 0, 1.0f, 0)) << "no file at all";
}

// Files in memory, as the model records keep them, named by their size.
TEST_F(ModelTextureImagesTest, FilesInMemoryLoadAsTheirPathsDo) {
  const std::string colour = WritePicture("colour.png", 6, 4, [](int x, int y) { return x * 40 + y; });
  const std::string alpha = WritePicture("alpha.png", 16, 16, [](int, int y) { return y * 16; });
  auto read = [](const std::string& dosPath, const ScratchDirectory& directory) {
    const std::string name = dosPath.substr(dosPath.rfind('\\') + 1);
    std::ifstream in(directory.path() / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<uint8_t> colourFile = read(colour, directory_);
  const std::vector<uint8_t> alphaFile = read(alpha, directory_);
  BASEIMAGE fromPath[2] = {};
  BASEIMAGE fromMemory[2] = {};
  ASSERT_EQ(0, LoadModelTextureImages(&fromPath[0], &fromPath[1], colour.c_str(), 0, alpha.c_str(), 0, 0, 1.0f, 1));
  ASSERT_EQ(0, LoadModelTextureImages(&fromMemory[0], &fromMemory[1], colourFile.data(),
                                      static_cast<int>(colourFile.size()), alphaFile.data(),
                                      static_cast<int>(alphaFile.size()), 0, 1.0f, 1));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(fromPath[i].Width, fromMemory[i].Width);
    ASSERT_EQ(fromPath[i].Height, fromMemory[i].Height);
    for (int y = 0; y < fromPath[i].Height; ++y) {
      for (int x = 0; x < fromPath[i].Width; ++x) EXPECT_EQ(Red(&fromPath[i], x, y), Red(&fromMemory[i], x, y));
    }
    ReleaseBaseImage(&fromPath[i]);
    ReleaseBaseImage(&fromMemory[i]);
  }
  // A file cut short does not load.
  BASEIMAGE c = {};
  BASEIMAGE a = {};
  EXPECT_EQ(-1, LoadModelTextureImages(&c, &a, colourFile.data(), 8, nullptr, 0, 0, 1.0f, 0));
  EXPECT_EQ(nullptr, c.Pixels);
}

TEST_F(ModelTextureImagesTest, NormalMapFromTheRedChannel) {
  // A ramp rising to the right: the normals lean left, flat where it wraps.
  const std::string height = WritePicture("height.png", 4, 4, [](int x, int) { return x * 51; });
  BASEIMAGE c = {};
  BASEIMAGE a = {};
  ASSERT_EQ(0, LoadModelTextureImages(&c, &a, height.c_str(), 0, nullptr, 0, 1, 0.5f, 0));
  int r = 0;
  int g = 0;
  int b = 0;
  int alpha = 0;
  GetPixelBaseImage(&c, 0, 0, &r, &g, &b, &alpha);
  // d = 51 / 255 = 0.2: n = (-0.1, 0, 0.25) normalised.
  const double length = std::sqrt(0.1 * 0.1 + 0.25 * 0.25);
  EXPECT_EQ(static_cast<int>((-0.1 / length + 1.0) * 127.5), r);
  EXPECT_EQ(127, g);
  EXPECT_EQ(static_cast<int>((0.25 / length + 1.0) * 127.5), b);
  EXPECT_EQ(0, alpha);
  ReleaseBaseImage(&c);
}

}  // namespace
