/*
 * Fills the shared YUV tables once at start-up: a byte clamp for sums from -512 to 767, then five
 * per-sample fixed-point products.
 */
#include "runtime/movie/yuv_tables.h"

YUVTABLES YuvTables;

int InitYuvTables() {
  for (int i = 0; i < kYuvClampSize; ++i) {
    const int value = i + kYuvClampLow;
    // Index 0 holds -512 and gives 0; index 1279 holds 767 and gives 255.
    YuvTables.clamp[i] = static_cast<uint8_t>(value < 0 ? 0 : (value >= 255 ? 255 : value));
  }
  for (int i = 0; i < 256; ++i) {
    YuvTables.y[i] = 19070 * (i - 16);
    YuvTables.redV[i] = 26148 * (i - 128);
    YuvTables.greenU[i] = -6406 * (i - 128);
    YuvTables.greenV[i] = -13320 * (i - 128) + 1024;
    YuvTables.blueU[i] = 33062 * (i - 128);
  }
  return 0;
}
