// The YUV-to-RGB tables of the Theora decoder, built once early in runtime
// start-up and only read afterwards: a clamp table and five fixed-point
// tables with 14 fraction bits (1.0 = 16384), BT.601 studio range.
#pragma once

#include <cstdint>

constexpr int kYuvFractionBits = 14;
constexpr int kYuvOne = 1 << kYuvFractionBits;
// The clamp table covers sums from -512 to 767.
constexpr int kYuvClampLow = -512;
constexpr int kYuvClampSize = 1280;

struct YUVTABLES {
  uint8_t clamp[kYuvClampSize];  // index + 512
  int32_t y[256];
  int32_t redV[256];
  int32_t greenU[256];
  int32_t greenV[256];
  int32_t blueU[256];
};

extern YUVTABLES YuvTables;

// Fills the tables; 0.
int InitYuvTables();

// The clamped byte of a sum already divided down (within the table's range).
inline uint8_t YuvClamp(int value) { return YuvTables.clamp[value - kYuvClampLow]; }
