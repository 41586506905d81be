// The model textures across a lost device: the fixed textures and the
// textures of model bases and instances, whose graphics keep no restore
// source, show the same pixels after the device came back.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/model/model_textures.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

using ModelTextureRestore = ModelTest;

template <typename Pixel>
std::vector<uint8_t> Png(int width, int height, Pixel pixel) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      spec.rows.push_back(static_cast<uint8_t>(c >> 16));
      spec.rows.push_back(static_cast<uint8_t>(c >> 8));
      spec.rows.push_back(static_cast<uint8_t>(c));
    }
  }
  return EncodePng(spec);
}

uint32_t Grey(int v) { return static_cast<uint32_t>(v) * 0x010101u; }
uint32_t Colour(int x, int y) { return static_cast<uint32_t>(x * 32) << 16 | static_cast<uint32_t>(y * 32) << 8 | 160; }
constexpr uint32_t kInstanceColour = 0xC8285A;

// The fixed pictures as they decode, every pixel.
TEST_F(ModelTextureRestore, TheFixedPicturesHoldWhatTheySay) {
  struct Picture {
    int which, width, height;
    uint32_t (*pixel)(int x);
  };
  for (const Picture& p : {Picture{kModelWhiteTexture, 8, 8, [](int) { return 0xFFFFFFFFu; }},
                           Picture{kModelFourGreyTexture, 256, 8,
                                   [](int x) { return 0xFF000000u | Grey(0x55 * (x / 64)); }},
                           Picture{kModelGreyRampTexture, 256, 8, [](int x) { return 0xFF000000u | Grey(x); }}}) {
    SCOPED_TRACE(p.which);
    BASEIMAGE image = {};
    ASSERT_EQ(0, LoadModelFixedTextureImage(p.which, &image));
    EXPECT_EQ(p.width, image.Width);
    EXPECT_EQ(p.height, image.Height);
    // Alpha where the picture has it.
    const uint32_t mask = image.ColorData.AlphaWidth > 0 ? 0xFFFFFFFFu : 0xFFFFFFu;
    int wrong = 0;
    for (int y = 0; y < image.Height; ++y) {
      for (int x = 0; x < image.Width; ++x) wrong += (GetPixelBaseImageARGB8(&image, x, y) ^ p.pixel(x)) & mask ? 1 : 0;
    }
    EXPECT_EQ(0, wrong);
    ReleaseBaseImage(&image);
  }
  BASEIMAGE none = {};
  EXPECT_EQ(-1, LoadModelFixedTextureImage(kModelFixedTextures, &none));
}

TEST_F(ModelTextureRestore, EveryModelTextureShowsItsPicturesAgain) {
  ASSERT_EQ(0, MakeModelFixedTextures());
  const int fixed[3] = {ModelSystem.fixedGraphs[kModelWhiteTexture], ModelSystem.fixedGraphs[kModelFourGreyTexture],
                        ModelSystem.fixedGraphs[kModelGreyRampTexture]};
  EXPECT_EQ(0, MakeModelFixedTextures()) << "made once";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fixed[i], ModelSystem.fixedGraphs[i]);

  // A base with a picture and its alpha picture (the right half
  // transparent), and a height map read as a normal map; an instance that
  // puts a picture of its own in place of the first.
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  const int instance = MakeTestInstance(base, &loader_);
  MODELBASEDATA* b = BaseRecord(base);
  const std::vector<uint8_t> alpha = Png(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFu : 0u; });
  ASSERT_GE(GiveTexturePictures(&b->textures[0], Png(8, 8, Colour), &alpha), 0);
  ASSERT_GE(GiveTexturePictures(&b->textures[1], Png(4, 4, [](int x, int) { return Grey(x * 51); }), nullptr, 1,
                                0.5f),
            0);
  MODELINSTANCETEXTURE& replaced = InstanceRecord(instance)->textures[0];
  ASSERT_GE(GiveTexturePictures(&replaced, Png(8, 8, [](int, int) { return kInstanceColour; }), nullptr), 0);
  ASSERT_EQ(1, replaced.inUse);
  ASSERT_EQ(-1, InstanceRecord(instance)->textures[1].graph) << "not replaced";
  const int graphs[3] = {b->textures[0].graph, b->textures[1].graph, replaced.graph};
  for (int graph : graphs) EXPECT_EQ(nullptr, GetGraphRecord(graph, 0)->restore) << "no source of its own";

  auto draw = [&]() {
    ClearDrawScreen(nullptr);
    DrawGraph(0, 0, fixed[kModelWhiteTexture], 0);
    DrawExtendGraph(0, 8, 64, 16, fixed[kModelFourGreyTexture], 0);
    DrawExtendGraph(0, 16, 64, 24, fixed[kModelGreyRampTexture], 0);
    DrawGraph(0, 24, graphs[0], 1);
    DrawGraph(10, 24, graphs[1], 0);
    DrawGraph(20, 24, graphs[2], 0);
    return Screen();
  };
  const std::vector<uint32_t> before = draw();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(0xFFFFFFu, At(before, 7, 7));
  for (int x = 0; x < 64; ++x) {
    // Nearest sampling: pixel x shows texel 4x + 2 of the 256 wide ramps.
    EXPECT_EQ(Grey(0x55 * (x / 16)), At(before, x, 8)) << x;
    EXPECT_EQ(Grey(4 * x + 2), At(before, x, 16)) << x;
  }
  EXPECT_EQ(Colour(3, 5), At(before, 3, 29));
  EXPECT_EQ(kBackground, At(before, 4, 29)) << "transparent in the alpha picture";
  EXPECT_EQ(kInstanceColour, At(before, 25, 30));
  SaveScreenshot(before, "model_textures.png");

  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice());
  ASSERT_EQ(1, IsHardwareMode());
  EXPECT_EQ(before, draw());

  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instance));
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
}

// The fixed textures come back with the creation settings of a fresh start,
// whatever the application set meanwhile; a model texture whose graphic went
// or whose files no longer load is passed over.
TEST_F(ModelTextureRestore, RestoreKeepsToItsOwnSettingsAndPassesOverWhatCannotLoad) {
  ASSERT_EQ(0, MakeModelFixedTextures());
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  MODELBASEDATA* b = BaseRecord(base);
  ASSERT_GE(GiveTexturePictures(&b->textures[0], Png(8, 8, Colour), nullptr), 0);
  ASSERT_GE(GiveTexturePictures(&b->textures[1], Png(8, 8, Colour), nullptr), 0);
  DeleteGraph(b->textures[0].graph);
  b->textures[1].imageFileSize = 8;  // the PNG signature alone
  DrawSettings.create.transFromTopLeft = 1;
  DrawSettings.create.notTransToAlpha = 1;

  EXPECT_EQ(0, RestoreModelTextures());
  DrawSettings.create.transFromTopLeft = 0;
  DrawSettings.create.notTransToAlpha = 0;
  // Black, the four-grey ramp's first run, did not become the key.
  ClearDrawScreen(nullptr);
  DrawExtendGraph(0, 8, 64, 16, ModelSystem.fixedGraphs[kModelFourGreyTexture], 1);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0u, At(s, 0, 8));
  EXPECT_EQ(0xFF00FFu, GetGraphRecord(ModelSystem.fixedGraphs[kModelFourGreyTexture], 0)->orig->transColor);

  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
}

}  // namespace
