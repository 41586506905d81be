// Pictures read back from a screen or a graphic as 32-bit values (0xRRGGBB
// or 0xAARRGGBB), row by row: a pixel by its place. A place outside the
// picture fails the test and reads as kOutsidePicture, never past the end.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kOutsidePicture = 0xDEADBEEF;

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y);
