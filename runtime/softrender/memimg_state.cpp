/*
 * Stores the setters' values in the single global draw state and fills its lookup tables.
 */
#include "runtime/softrender/memimg_state.h"

#include <cstring>

MEMIMGSTATE MemImgState;
int MmxUsable = 1;

int SetMemImgDefaultFormat(int format) {
  MemImgState.DefaultFormat = format;
  return 0;
}

int SetMemImgDrawArea(const int32_t* rect) {
  // Copies the four words as given, with no order or range check; ClipOf in the draws clamps them.
  std::memcpy(MemImgState.DrawArea, rect, sizeof(MemImgState.DrawArea));
  return 0;
}

int SetMemImgBlendMode(int mode, int param) {
  MemImgState.BlendMode = mode;
  MemImgState.BlendParam = param;
  return 0;
}

int SetMemImgDrawBright(uint32_t bright) {
  MemImgState.DrawBright = bright;
  return 0;
}

int InitMemImgTables() {
  for (int a = 0; a < kMemImgScaleSize; ++a) {
    // Entry d + 256 for d = -255..255; entry 0 is never written. C++ integer
    // division truncates toward zero, as the draws expect.
    for (int d = -255; d <= 255; ++d) MemImgState.MemImgSignedScaleTable[a][d + 256] = (d * a) / 255;
  }
  for (int a = 0; a < kMemImgScaleSize; ++a) {
    for (int x = 0; x < kMemImgScaleSize; ++x) MemImgState.MemImgScaleTable[a][x] = (a * x) / 255;
  }
  for (int a = 0; a < kMemImgLerpSize; ++a) {
    for (int s = 0; s < kMemImgLerpSize; ++s) {
      for (int d = 0; d < kMemImgLerpSize; ++d) {
        // Blends s and d by a out of 63, so a of 63 gives s and a of 0 gives d.
        MemImgState.MemImgLerpTable[a][s][d] = static_cast<uint8_t>((a * s + (63 - a) * d) / 63);
      }
    }
  }
  return 0;
}

void MakeMemImgCurveTable(int borderParam, int borderRange) {
  // Both come clamped from the graphics core; a range of -1 would divide by 0.
  borderParam = borderParam < 0 ? 0 : (borderParam > 255 ? 255 : borderParam);
  borderRange = borderRange < 0 ? 0 : (borderRange > 255 ? 255 : borderRange);
  // For example, range 0 and param 128 give offset 256 - (65792 * 128) / 256 = -32640. Entry i is
  // then 256i - 32640, which is 128 at i 128 and clamped to 0 below it, a hard step.
  const int offset = 256 - ((65536 / (borderRange + 1) + 256) * borderParam) / 256;
  for (int i = 0; i < kMemImgScaleSize; ++i) {
    int value = i * 256 / (borderRange + 1) + offset;
    if (value > 255) value = 255;
    // The lower clamp applies only when the offset is at most 0; with a positive offset every
    // value is already at least the offset.
    if (offset <= 0 && value < 0) value = 0;
    MemImgState.MemImgCurveTable[i] = static_cast<uint8_t>(value);
  }
}
