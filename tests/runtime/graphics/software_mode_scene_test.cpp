// One scene of pictures (keyed and with alpha, plain, stretched, mirrored,
// rotated, blended and brightened), text and shapes, drawn on the device and
// again on the software screen when no device can be made: the two differ
// only by the rounding of the blends. Both, and a map of their differences,
// are saved as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/font/font_api.h"
#include "tests/support/draw_fixture.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 200;
constexpr int kSprite = 32;
constexpr int kFailEveryAttempt = 16;

// A round sprite: opaque inside, a soft ring, clear outside.
std::vector<uint8_t> SpritePng() {
  PngSpec spec;
  spec.width = kSprite;
  spec.height = kSprite;
  spec.colorType = 6;
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      const double r = std::hypot(x + 0.5 - kSprite / 2.0, y + 0.5 - kSprite / 2.0);
      const int a = r < 11 ? 255 : (r < 15 ? static_cast<int>((15 - r) * 255 / 4) : 0);
      spec.rows.push_back(static_cast<uint8_t>(40 + x * 6));
      spec.rows.push_back(static_cast<uint8_t>(200 - y * 5));
      spec.rows.push_back(static_cast<uint8_t>(90 + (x ^ y) * 4));
      spec.rows.push_back(static_cast<uint8_t>(a));
    }
  }
  return EncodePng(spec);
}

class SoftwareModeScene : public RuntimeLogTest {
 protected:
  void SetUp() override { PlatformAddSdlEventListener(SwallowFocusEvents, nullptr); }
  void TearDown() override {
    EndDrawingRuntime();
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }

  // Starts the runtime (on the device or in software), draws the scene and
  // returns the screen as 0xRRGGBB.
  std::vector<uint32_t> DrawScene(bool software) {
    std::vector<uint32_t> out;
    if (software) PlatformD3d9FailDeviceCreations(kFailEveryAttempt);
    StartDrawingRuntime(directory_, kW, kH);
    EXPECT_EQ(software ? 0 : 1, IsHardwareMode());
    const std::vector<uint8_t> spritePng = SpritePng();
    // The drawing tests' 8 x 8 picture, with the key colour in three places.
    const std::vector<uint8_t> keyedPng = TestPicturePng();
    const int sprite = CreateGraphFromMem(spritePng.data(), static_cast<int>(spritePng.size()), nullptr, 0);
    const int keyed = CreateGraphFromMem(keyedPng.data(), static_cast<int>(keyedPng.size()), nullptr, 0);
    EXPECT_GE(sprite, 0);
    EXPECT_GE(keyed, 0);

    // Row 1: the sprite plain, half blended, added, brightened, over a box.
    DrawBox(0, 0, 200, 40, GetColor(30, 60, 90), 1);
    DrawGraph(4, 4, sprite, 1);
    SetDrawBlendMode(1, 128);
    DrawGraph(40, 4, sprite, 1);
    SetDrawBlendMode(2, 200);
    DrawGraph(76, 4, sprite, 1);
    SetDrawBlendMode(0, 255);
    SetDrawBright(255, 128, 64);
    DrawGraph(112, 4, sprite, 1);
    SetDrawBright(255, 255, 255);
    SetDrawBlendMode(3, 160);
    DrawGraph(148, 4, sprite, 1);
    SetDrawBlendMode(0, 255);
    // Row 2: the keyed picture plain, stretched four times, mirrored, turned.
    DrawGraph(4, 48, keyed, 1);
    DrawGraph(16, 48, keyed, 0);
    DrawExtendGraph(30, 48, 62, 80, keyed, 1);
    DrawExtendGraph(100, 48, 68, 80, keyed, 1);
    DrawRotateGraph(124, 64, 1.0, 0.0, keyed, 1, 0);
    DrawRotateGraph(160, 64, 2.0, 0.0, sprite, 1, 0);
    // Row 3: shapes, plain and half blended.
    DrawBox(4, 100, 40, 130, GetColor(250, 200, 0), 1);
    DrawBox(44, 100, 80, 130, GetColor(0, 120, 40), 0);
    SetDrawBlendMode(1, 128);
    DrawBox(20, 110, 60, 140, GetColor(200, 0, 100), 1);
    SetDrawBlendMode(0, 255);
    DrawCircle(110, 115, 14, 14, GetColor(255, 255, 255), 1);
    DrawCircle(150, 115, 14, 10, GetColor(0, 0, 0), 0);
    DrawLine(180, 100, 230, 135, GetColor(255, 0, 0));
    DrawTriangle(240, 100, 300, 110, 250, 140, GetColor(20, 20, 120), 1);
    // Row 4: text.
    DrawString(4, 160, "Software and device", GetColor(255, 255, 255));
    SetDrawBlendMode(1, 160);
    DrawString(160, 160, "blended", GetColor(255, 255, 0));
    SetDrawBlendMode(0, 255);

    out = ReadScreenArea(kW, kH);
    LibraryEnd();
    PlatformD3d9ResetFaults();
    return out;
  }

  static void Save(const std::vector<uint32_t>& screen, const std::string& path) {
    WriteScreenshotPng(path, screen, kW, kH);
  }


  static int Difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int i = 0; i < 24; i += 8) {
      const int d = std::abs(static_cast<int>((a >> i) & 0xFF) - static_cast<int>((b >> i) & 0xFF));
      most = d > most ? d : most;
    }
    return most;
  }
};

TEST_F(SoftwareModeScene, SoftwareScreenLooksLikeTheDevice) {
  const std::vector<uint32_t> device = DrawScene(false);
  const std::vector<uint32_t> software = DrawScene(true);
  ASSERT_EQ(static_cast<size_t>(kW * kH), device.size());
  ASSERT_EQ(device.size(), software.size());
  Save(device, "software_mode_scene_device.png");
  Save(software, "software_mode_scene_software.png");
  // Off by more than rounding, per band of the scene.
  struct Band {
    const char* what;
    int top, bottom;
    int far;
  };
  Band bands[] = {{"pictures", 0, 95, 0}, {"shapes", 95, 150, 0}, {"text", 150, kH, 0}};
  std::vector<uint32_t> diff;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int d = Difference(device[y * kW + x], software[y * kW + x]);
      diff.push_back(d > 8 ? 0xFF0000u : (d > 0 ? 0x808080u : 0));
      for (Band& b : bands) b.far += d > 8 && y >= b.top && y < b.bottom ? 1 : 0;
    }
  }
  Save(diff, "software_mode_scene_difference.png");
  // The blends of the device and of the renderer round differently (by
  // 255 against by 256), nothing more.
  EXPECT_EQ(0, bands[0].far) << bands[0].what;
  EXPECT_EQ(0, bands[2].far) << bands[2].what;
  // Lines, triangle edges and ellipse outlines are rasterised by the
  // renderer's own stepping: an edge pixel may stand one pixel aside from
  // the device's, no further.
  auto near = [&](const std::vector<uint32_t>& in, int x, int y, uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && nx < kW && ny >= 0 && ny < kH && Difference(in[ny * kW + nx], colour) <= 8) return true;
      }
    }
    return false;
  };
  for (int y = bands[1].top; y < bands[1].bottom; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t d = device[y * kW + x];
      const uint32_t s = software[y * kW + x];
      if (Difference(d, s) <= 8) continue;
      EXPECT_TRUE(near(software, x, y, d) && near(device, x, y, s)) << "shape pixel " << x << ", " << y;
    }
  }
  RecordProperty("shapes_far", bands[1].far);
}

}  // namespace
