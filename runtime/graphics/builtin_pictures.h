// Pictures the program carries in itself, as run-length-coded TGA files with
// the standard footer: loaded like any picture in memory, never read from
// disk.
#pragma once

#include <cstdint>

// The TGA 2.0 footer: no extension area, no developer area, the signature.
#define MORVANE_TGA_FOOTER \
  0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0

// 8 x 8 opaque white pixels, 32 bits with alpha, one packet a row.
constexpr int kWhitePictureSide = 8;
inline constexpr uint8_t kWhitePictureTga[] = {
    0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWhitePictureSide, 0, kWhitePictureSide, 0, 32, 8,
    0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF,
    0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF,
    0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF,
    MORVANE_TGA_FOOTER};
static_assert(sizeof(kWhitePictureTga) == 84, "the white picture is 84 bytes");

#undef MORVANE_TGA_FOOTER
