// Software images filled with seeded random pixels, each with its mirror in
// the reference model, for the blit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blend_reference.h"

namespace blitfixture {

// The renderer's tables built and its draw state at its defaults (copy, full
// bright, the processor switch on) before and after each test.
class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    InitMemImgTables();
    Reset();
  }
  void TearDown() override { Reset(); }
  static void Area(int left, int top, int right, int bottom) {
    const int32_t a[4] = {left, top, right, bottom};
    SetMemImgDrawArea(a);
  }

 private:
  static void Reset() {
    MmxUsable = 1;
    SetMemImgBlendMode(0, 255);
    SetMemImgDrawBright(0xFFFFFF);
  }
};

struct OwnedImage {
  MEMIMG image{};
  OwnedImage() = default;
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  ~OwnedImage() { ReleaseMemImg(&image); }
};

uint32_t ReadCell(const MEMIMG& image, int x, int y);
void WriteCell(MEMIMG* image, int x, int y, uint32_t value);

// A source of the depth and kind, w x h, whose cells are random with many
// transparent ones (the key, alpha 0 and 255, and 32-bit cells equal to the
// key in bytes 0-2 only). It is filled through the transfer from a decoded
// picture, which builds its run table when drawAids is 1.
void MakeSource(std::mt19937* rng, int bits, reference::Kind kind, int width, int height, int drawAids,
                OwnedImage* out, reference::Source* model);

// A destination of the depth filled with random cells (byte 3 too).
void MakeDestination(std::mt19937* rng, int bits, int width, int height, OwnedImage* out, reference::Image* model);

// A blend image of random bytes, 0 and 255 among them.
void MakeBlend(std::mt19937* rng, int width, int height, OwnedImage* out, reference::Blend* model);

// The first cell where the image and the model differ, as text; empty when
// they agree.
std::string FirstDifference(const MEMIMG& image, const reference::Image& model);

// Writes a 16- or 32-bit image as an RGB PNG file, to look at.
void SavePng(const MEMIMG& image, const std::string& path);

// FNV-1a over the visible cells of an image.
uint64_t HashCells(const MEMIMG& image);

}  // namespace blitfixture
