// Pictures read back from a screen or a graphic as 32-bit values (0xRRGGBB
// or 0xAARRGGBB), row by row: read from the runtime's graphics, and a pixel
// by its place. A place outside the picture fails the test and reads as
// kOutsidePicture, never past the end.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kOutsidePicture = 0xDEADBEEF;

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y);

// The top-left width x height pixels of a graphic (-1: the draw screen) as
// 0xRRGGBB, row by row; empty when they cannot be read.
std::vector<uint32_t> ReadGraphArea(int graph, int width, int height);
inline std::vector<uint32_t> ReadScreenArea(int width, int height) { return ReadGraphArea(-1, width, height); }
