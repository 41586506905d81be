// A started runtime on a 256 x 192 back buffer with programmable shaders,
// read-back of the screen and of graphics, and test pictures made in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9/fault_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/image/image_api.h"
#include "runtime/shader/shader_pack.h"
#include "runtime/shader/shader_state.h"
#include "tests/support/picture_encode.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/screen_pixels.h"

// Every ShaderRuntimeFixture starts on this back buffer, and Screen reads exactly this size, so
// tests index a pixel as y * kShaderScreenW + x; for example, (10, 10) is element 2570.
constexpr int kShaderScreenW = 256;
constexpr int kShaderScreenH = 192;

// 0xAARRGGBB pixels of a picture, row by row.
struct TestPicture {
  int width;
  int height;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return PixelAt(pixels, width, x, y); }
};

// Bytes are written as R, G, B and, with alpha, A, matching PNG colour type 6 (RGBA) or 2 (RGB).
// For example, 0x80FF2010 gives FF 20 10 80 with alpha and FF 20 10 without, so the alpha byte is
// simply dropped.
inline std::vector<uint8_t> PictureAsPng(const TestPicture& picture, bool alpha) {
  PngSpec spec;
  spec.width = picture.width;
  spec.height = picture.height;
  spec.colorType = alpha ? 6 : 2;
  for (uint32_t p : picture.pixels) {
    spec.rows.push_back(static_cast<uint8_t>(p >> 16));
    spec.rows.push_back(static_cast<uint8_t>(p >> 8));
    spec.rows.push_back(static_cast<uint8_t>(p));
    if (alpha) spec.rows.push_back(static_cast<uint8_t>(p >> 24));
  }
  return EncodePng(spec);
}

// Writes 0xAARRGGBB pixels as an RGB PNG into the build's screenshot folder.
inline bool SaveScreenshot(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height) {
  return WriteScreenshotPng(std::string(MORVANE_SCREENSHOT_DIRECTORY) + "/" + name, pixels, width, height);
}

class ShaderRuntimeFixture : public RuntimeLogTest {
 protected:
  // The listener is added first and BeforeStart runs before StartDrawingRuntime, so a subclass can
  // install a shader pack that startup then reads. A failed start stops the test here.
  void SetUp() override {
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    BeforeStart();
    ASSERT_NO_FATAL_FAILURE(StartDrawingRuntime(directory_, kShaderScreenW, kShaderScreenH));
  }
  void TearDown() override {
    // The runtime is ended first. Then the pack hook, the software-filter setting and the maximum
    // texture size are cleared, so nothing set by one test reaches the next.
    EndDrawingRuntime();
    SetShaderPackForTest(nullptr);
    SetFilterSoftwareRoadForTest(0);
    DrawSettings.create.maxTextureSize = 0;
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }
  // Runs before the runtime starts.
  virtual void BeforeStart() {}

  // A graphic's (or with -1 the back buffer's) pixels as 0xAARRGGBB; a
  // graphic of several textures is read texture by texture. Empty when a
  // part cannot be read.
  std::vector<uint32_t> Read(int graph, int width, int height) {
    // Pixels not covered by any read piece stay 0. A piece's rectangle is its destination clipped
    // to width x height: destX 200 with width 128 on a 256-wide read gives columns 200..255, and a
    // piece wholly outside is skipped.
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    GRAPHHANDLEDATA* record = graph >= 0 ? GetGraphRecord(graph, 0) : nullptr;
    const int pieces = record != nullptr && record->pieceCount > 1 ? record->pieceCount : 1;
    for (int i = 0; i < pieces; ++i) {
      RECT part = {0, 0, width, height};
      if (pieces > 1) {
        const GRAPHDRAWPIECE& p = record->pieces[i];
        part = RECT{p.destX, p.destY, std::min(width, p.destX + p.width), std::min(height, p.destY + p.height)};
        if (part.right <= part.left || part.bottom <= part.top) continue;
      }
      BASEIMAGE image = {};
      // A failed lock returns an empty vector rather than the pixels read so far. The locked image
      // is addressed from the part's top-left corner.
      if (CreateBackBufferLockSurfaces(&part, &image, graph, 1, i) != 0) return {};
      for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
          int r = 0, g = 0, b = 0, a = 0;
          GetPixelBaseImage(&image, x - part.left, y - part.top, &r, &g, &b, &a);
          out[static_cast<size_t>(y) * width + x] = (static_cast<uint32_t>(a) << 24) |
                                                    (static_cast<uint32_t>(r) << 16) |
                                                    (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
        }
      }
      // Each lock is released before the next piece is locked.
      ReleaseBackBufferLockSurface();
    }
    return out;
  }
  std::vector<uint32_t> Screen() { return Read(-1, kShaderScreenW, kShaderScreenH); }

  int Picture(const TestPicture& picture, bool alpha) {
    // Gives whatever handle CreateGraphFromMem returns for the encoded PNG, so a failed load shows
    // up as that call's error value.
    const std::vector<uint8_t> png = PictureAsPng(picture, alpha);
    return CreateGraphFromMem(png.data(), static_cast<int>(png.size()), nullptr, 0);
  }
};
