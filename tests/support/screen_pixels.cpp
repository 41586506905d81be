/*
 * Reads the runtime's graphics back as 0xRRGGBB values and picks pixels from such pictures,
 * failing the test instead of reading out of range.
 */
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include "runtime/graphics/device_resources.h"
#include "runtime/image/image_api.h"

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  // Rows are derived from the vector's length: 10 values 4 wide make 2 rows, and the last two
  // values are never reached.
  const size_t rows = width > 0 ? pixels.size() / static_cast<size_t>(width) : 0;
  if (x < 0 || x >= width || y < 0 || static_cast<size_t>(y) >= rows) {
    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside a picture " << width << " wide of " << rows << " rows";
    return kOutsidePicture;
  }
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

std::vector<uint32_t> ReadGraphArea(int graph, int width, int height) {
  std::vector<uint32_t> out;
  const RECT whole = {0, 0, width, height};
  BASEIMAGE image = {};
  // On a nonzero result from the lock nothing is read or released, and the empty vector is
  // returned.
  if (CreateBackBufferLockSurfaces(&whole, &image, graph, 1, 0) != 0) return out;
  out.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r = 0;
      int g = 0;
      int b = 0;
      GetPixelBaseImage(&image, x, y, &r, &g, &b, nullptr);
      out.push_back((static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b));
    }
  }
  ReleaseBackBufferLockSurface();
  return out;
}
