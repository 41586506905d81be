#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  const size_t rows = width > 0 ? pixels.size() / static_cast<size_t>(width) : 0;
  if (x < 0 || x >= width || y < 0 || static_cast<size_t>(y) >= rows) {
    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside a picture " << width << " wide of " << rows << " rows";
    return kOutsidePicture;
  }
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}
