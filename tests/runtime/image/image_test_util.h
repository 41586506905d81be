// Small helpers for the image tests: colour formats by name and pixel rows
// kept in vectors.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/image/image_api.h"

inline COLORDATA Fmt565() {
  COLORDATA c;
  // The colour masks are 5-6-5 with an alpha mask of 0, so the format has no alpha.
  CreateColorData(&c, 16, 0xF800, 0x07E0, 0x001F, 0);
  return c;
}
inline COLORDATA Fmt1555() {
  COLORDATA c;
  // The 1-bit alpha sits in the top bit above three 5-bit channels.
  CreateColorData(&c, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
  return c;
}
inline COLORDATA FmtX555() {
  COLORDATA c;
  CreateColorData(&c, 16, 0x7C00, 0x03E0, 0x001F, 0);
  return c;
}
inline COLORDATA Fmt4444() {
  COLORDATA c;
  // The 4-bit alpha sits in the top nibble.
  CreateColorData(&c, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  return c;
}
inline COLORDATA FmtArgb8() {
  COLORDATA c;
  CreateARGB8ColorData(&c);
  return c;
}
inline COLORDATA FmtXrgb8() {
  COLORDATA c;
  CreateXRGB8ColorData(&c);
  return c;
}
inline COLORDATA FmtRgb8() {
  COLORDATA c{};
  CreateRGB8ColorData(&c);
  return c;
}
inline COLORDATA FmtGrey() {
  COLORDATA c;
  CreateGrayPaletteColorData(&c);
  return c;
}
inline COLORDATA Fmt2101010() {
  COLORDATA c;
  // The masks give 10-bit colour channels with 2-bit alpha in the top bits.
  CreateColorData(&c, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000);
  return c;
}

// Pixels of one row as little-endian values of `bytes` bytes.
inline std::vector<uint8_t> PackRow(const std::vector<uint32_t>& values, int bytes) {
  // Each value is written least significant byte first and cut to `bytes` bytes, so 0x1234 at
  // width 2 becomes 0x34, 0x12.
  std::vector<uint8_t> out(values.size() * bytes);
  for (size_t i = 0; i < values.size(); ++i)
    for (int k = 0; k < bytes; ++k) out[i * bytes + k] = static_cast<uint8_t>(values[i] >> (8 * k));
  return out;
}

// This reverses PackRow. Trailing bytes that do not fill a whole pixel are dropped because the
// size is divided down.
inline std::vector<uint32_t> UnpackRow(const std::vector<uint8_t>& bytesIn, int bytes) {
  std::vector<uint32_t> out(bytesIn.size() / bytes);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(bytesIn[i * bytes + k]) << (8 * k);
    out[i] = v;
  }
  return out;
}
