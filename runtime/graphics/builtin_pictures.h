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

// 256 x 8 pixels, 24 bits: in every row 64 pixels each of 0x000000,
// 0x555555, 0xAAAAAA and 0xFFFFFF, a packet for each run.
constexpr int kFourGreyRampWidth = 256;
constexpr int kFourGreyRampHeight = 8;
// One row's packets, blue, green and red.
#define MORVANE_FOUR_GREY_RUNS \
  0xBF, 0x00, 0x00, 0x00, 0xBF, 0x55, 0x55, 0x55, 0xBF, 0xAA, 0xAA, 0xAA, 0xBF, 0xFF, 0xFF, 0xFF
inline constexpr uint8_t kFourGreyRampTga[] = {
    0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, kFourGreyRampWidth & 0xFF, kFourGreyRampWidth >> 8, kFourGreyRampHeight, 0,
    24, 0,
    MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS,
    MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS, MORVANE_FOUR_GREY_RUNS,
    MORVANE_TGA_FOOTER};
static_assert(sizeof(kFourGreyRampTga) == 172, "the four-grey ramp is 172 bytes");

#undef MORVANE_FOUR_GREY_RUNS
#undef MORVANE_TGA_FOOTER
