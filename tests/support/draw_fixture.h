// A started runtime drawing on a small back buffer, with read-back of what
// was drawn and a test picture made in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/fault_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "tests/support/picture_encode.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_pixels.h"

constexpr int kScreenW = 64;
constexpr int kScreenH = 48;
constexpr uint32_t kBackground = 0x6496C8;  // (100, 150, 200)
constexpr int kPictureSide = 8;
constexpr uint32_t kMagenta = 0xFF00FF;

// Texel (x, y) of the test picture; three of them carry the key colour.
inline uint32_t PictureTexel(int x, int y) {
  if ((x == 2 && y == 3) || (x == 5 && y == 5) || (x == 0 && y == 7)) return kMagenta;
  return (static_cast<uint32_t>(x * 30) << 16) | (static_cast<uint32_t>(y * 30) << 8) | 100u;
}

inline std::vector<uint8_t> TestPicturePng() { return EncodeRgbPng(kPictureSide, kPictureSide, PictureTexel); }

class DrawFixture : public RuntimeLogTest {
 protected:
  void SetUp() override {
    // Drawing waits while the window is inactive: other test programs'
    // windows on the same display must not make it so.
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartDrawingRuntime(directory_, kScreenW, kScreenH));
  }
  void TearDown() override {
    EndDrawingRuntime();
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }

  // The draw screen as 0xRRGGBB, row by row.
  std::vector<uint32_t> Screen() { return ReadScreenArea(kScreenW, kScreenH); }
  uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return PixelAt(screen, kScreenW, x, y); }

  // Keeps what was drawn as a PNG with the other tests' screenshots, to be
  // looked at.
  void SaveScreenshot(const std::vector<uint32_t>& screen, const std::string& name) {
    std::filesystem::create_directories(MORVANE_SCREENSHOT_DIRECTORY);
    EXPECT_TRUE(WriteScreenshotPng(std::string(MORVANE_SCREENSHOT_DIRECTORY) + "/" + name, screen, kScreenW, kScreenH))
        << name;
  }

  int LoadTestPicture() {
    const std::vector<uint8_t> png = TestPicturePng();
    return CreateGraphFromMem(png.data(), static_cast<int>(png.size()), nullptr, 0);
  }

  // A mask over the right part of the screen: a box drawn across it shows
  // only on the left, and with the reverse effect only on the right. On the
  // device the mask image carries the buffer as alpha once it is sent there.
  void DrawAndCheckMaskedBoxes(bool sendBufferToImage) {
    ASSERT_EQ(0, CreateMaskScreen(1));
    int pitch = 0;
    uint8_t* mask = GetMaskBuffer(&pitch);
    ASSERT_NE(nullptr, mask);
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 20; x < kScreenW; ++x) mask[y * pitch + x] = 1;
    }
    if (sendBufferToImage) {
      ASSERT_EQ(0, SendMaskBufferToImage());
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

  // A pixel, lines that end before their last point, and a triangle filled
  // and as edges: the same pixels on the device and the software screen.
  void DrawAndCheckPixelsLinesAndTriangles() {
    const uint32_t red = GetColor(255, 0, 0);
    ASSERT_EQ(0, DrawPixel(3, 3, red));
    ASSERT_EQ(0, DrawLine(5, 20, 15, 20, red));
    ASSERT_EQ(0, DrawLine(30, 6, 30, 13, red));
    ASSERT_EQ(0, DrawTriangle(40, 30, 56, 30, 40, 46, red, 1));
    ASSERT_EQ(0, DrawTriangle(4, 30, 20, 30, 4, 46, red, 0));
    const std::vector<uint32_t> s = Screen();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(0xFF0000u, At(s, 3, 3));
    EXPECT_EQ(kBackground, At(s, 4, 3));
    EXPECT_EQ(kBackground, At(s, 3, 2));
    for (int x = 4; x <= 15; ++x) EXPECT_EQ(x >= 5 && x < 15 ? 0xFF0000u : kBackground, At(s, x, 20)) << x;
    EXPECT_EQ(kBackground, At(s, 10, 19));
    EXPECT_EQ(kBackground, At(s, 10, 21));
    for (int y = 4; y <= 13; ++y) EXPECT_EQ(y >= 6 && y <= 12 ? 0xFF0000u : kBackground, At(s, 30, y)) << y;
    EXPECT_EQ(0xFF0000u, At(s, 42, 32));
    EXPECT_EQ(0xFF0000u, At(s, 45, 38));
    EXPECT_EQ(kBackground, At(s, 54, 44));
    EXPECT_EQ(kBackground, At(s, 39, 35));
    EXPECT_EQ(0xFF0000u, At(s, 10, 30));  // the top edge
    EXPECT_EQ(0xFF0000u, At(s, 4, 40));   // the left edge
    EXPECT_EQ(kBackground, At(s, 8, 34));  // inside, not filled
  }

  // A part of the test picture stretched three times onto the screen, a
  // part reaching past the picture's corner (clipped to it) stretched four
  // times and mirrored, and the calls that are refused; the parts are drawn
  // through graphics of their own that go again.
  void DrawAndCheckRectExtendGraph() {
    const int graph = LoadTestPicture();
    ASSERT_GE(graph, 0);
    const int graphs = GraphHandleManage.count;
    ASSERT_EQ(0, DrawRectExtendGraph(10.0f, 10.0f, 22.0f, 19.0f, 2, 3, 4, 3, graph, 0));
    ASSERT_EQ(0, DrawRectExtendGraph(48.0f, 30.0f, 40.0f, 38.0f, 6, 6, 4, 4, graph, 0));
    struct Refused {
      int srcX, srcY, width, height, graph;
    };
    for (const Refused& r : {Refused{0, 0, 0, 2, graph}, Refused{0, 0, 2, -1, graph}, Refused{8, 0, 2, 2, graph},
                             Refused{0, -1, 2, 2, graph}, Refused{0, 0, 2, 2, -1}}) {
      EXPECT_EQ(-1, DrawRectExtendGraph(0.0f, 0.0f, 8.0f, 8.0f, r.srcX, r.srcY, r.width, r.height, r.graph, 0))
          << r.srcX << " " << r.srcY << " " << r.width << " " << r.height;
    }
    EXPECT_EQ(graphs, GraphHandleManage.count);
    const std::vector<uint32_t> s = Screen();
    ASSERT_FALSE(s.empty());
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        uint32_t want = kBackground;
        if (x >= 10 && x < 22 && y >= 10 && y < 19) want = PictureTexel(2 + (x - 10) / 3, 3 + (y - 10) / 3);
        if (x >= 40 && x < 48 && y >= 30 && y < 38) want = PictureTexel(7 - (x - 40) / 4, 6 + (y - 30) / 4);
        EXPECT_EQ(want, At(s, x, y)) << x << ", " << y;
      }
    }
  }
};
