// PNG and JPEG files made in the tests themselves (through libpng and
// libjpeg), so that the picture loaders are checked on known pixels without
// any downloaded file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PngSpec {
  int width = 1;
  int height = 1;
  int bitDepth = 8;
  int colorType = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey-alpha, 6 RGBA
  bool interlaced = false;
  // Rows as the PNG stores them (packed samples, 16-bit samples big-endian).
  std::vector<uint8_t> rows;
  // Palette entries as red, green, blue bytes.
  std::vector<uint8_t> palette;
  // tRNS: palette alphas, or one grey / RGB value as 16-bit samples.
  std::vector<uint8_t> transAlpha;
  std::vector<uint16_t> transColor;
};

// An empty vector when libpng refuses the description.
std::vector<uint8_t> EncodePng(const PngSpec& spec);

// A width x height RGB PNG whose pixels come from colour(x, y) as 0xRRGGBB.
std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::function<uint32_t(int, int)>& colour);

// Writes pixels of 0xRRGGBB, row by row, as a PNG file (a screenshot);
// false when it cannot be written.
bool WriteScreenshotPng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// `pixels` holds width x height x components bytes (1: grey, 3: RGB, 4: CMYK).
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                int quality, bool progressive = false);
